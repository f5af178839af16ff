// Signals at random moments of a run: while connecting, while starting the
// server, while subscribing, and while running under load. Every run must
// end within 5 seconds of its signal, by that signal, with both stop lines
// and no sanitizer report. TICKORA_STRESS_RUNS sets the number of runs (12 by default).

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace tickora::testing {
namespace {

using namespace std::chrono_literals;

int stressRuns() {
    const char* runs = std::getenv("TICKORA_STRESS_RUNS");
    return runs && std::atoi(runs) > 0 ? std::atoi(runs) : 12;
}

std::string settingsFor(const std::string& progId, int scrips) {
    std::string text =
        "[Tickora]\nRTDServerProgID=" + progId + "\nRefreshPeriod=50\nArchive=true\nCSVFolderPath=out/\n";
    for (int s = 0; s < scrips; ++s) {
        text += "Scrip" + std::to_string(s + 1) + "=S" + std::to_string(s) + ";T" + std::to_string(s) +
                ";Last Traded Price;Last Trade Time;Volume Traded Today;Open Interest;1;Best Buy Rate;Best Sell Rate;"
                "Best Buy Qty;Best Sell Qty\n";
    }
    return text;
}

TEST(ShutdownStress, EveryRunEndsInTimeAndCleanly) {
    std::mt19937 random(std::random_device{}());
    const int runs = stressRuns();
    int ended = 0;
    for (int run = 0; run < runs; ++run) {
        TempFolder folder;
        const int scenario = run % 4;
        const char* scenarios[] = {"connecting", "starting the server", "subscribing", "running under load"};
        std::map<std::string, std::string> environment = {{"TICKORA_REPLAY", folder.file("replay.txt")},
                                                          {"TICKORA_SIMULATOR_RATE", "5000"},
                                                          {"TICKORA_SIMULATOR_INTERVAL", "5"}};
        switch (scenario) {
            case 0: writeFile(folder.file("Tickora.ini"), settingsFor("No.Such.Server", 3)); break;
            case 1:
                writeFile(folder.file("Tickora.ini"), settingsFor("Tickora.Replay", 3));
                writeFile(folder.file("replay.txt"), "refuse start 100\n");
                break;
            case 2: writeFile(folder.file("Tickora.ini"), settingsFor("Tickora.Simulator", 300)); break;
            default: writeFile(folder.file("Tickora.ini"), settingsFor("Tickora.Simulator", 50)); break;
        }
        const int signals[] = {SIGINT, SIGINT, SIGTERM, SIGHUP};
        const int signal = signals[random() % 4];
        const auto delay = std::chrono::milliseconds(random() % (scenario == 2 ? 300 : 1500));

        ProgramRun program(folder.path().string(), environment);
        std::this_thread::sleep_for(delay);
        program.signal(signal);
        const auto ending = program.wait(5s);
        const std::string context = std::string("run ") + std::to_string(run) + " (" + scenarios[scenario] +
                                    ", signal " + std::to_string(signal) + " after " + std::to_string(delay.count()) +
                                    " ms)";
        ASSERT_TRUE(ending) << context << " did not end within 5 s\n" << program.output();
        EXPECT_EQ(ending->signal, signal) << context << "\n" << program.output();
        const std::string output = program.output();
        for (const char* report : {"Sanitizer", "runtime error", "terminate called"}) {
            EXPECT_EQ(output.find(report), std::string::npos) << context << "\n" << output;
        }
        // Both stop lines, every time: the process ends only after the
        // feeder thread, once started, has written its last line.
        const bool clientMade = output.find("RTD Application Connected") != std::string::npos ||
                                output.find("Unable to connect") != std::string::npos;
        if (clientMade) {
            EXPECT_NE(output.find("RTDClient Stopped"), std::string::npos) << context << "\n" << output;
        }
        if (output.find("RTD Server Started") != std::string::npos) {
            EXPECT_NE(output.find("Velquor Thread Stopped"), std::string::npos) << context << "\n" << output;
        }
        ++ended;
    }
    std::printf("%d runs ended in time and cleanly\n", ended);
}

}  // namespace
}  // namespace tickora::testing
