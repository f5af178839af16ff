// The whole program when its files or its RTD server let it down: every
// fault is reported as the manual says, good data still arrives, and an
// output fault ends the run in order with exit code 1.

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/program_run.h"
#include "tests/support/replay_program.h"
#include "tests/support/temp_folder.h"

namespace tickora::testing {
namespace {

using namespace std::chrono_literals;

const char* kTwoTrades =
    "batch\ntopic ACC-EQ|VTT|i4|100\ntopic ACC-EQ|LTT|str|10:15:01\ntopic ACC-EQ|LTP|r8|100\n"
    "topic SBI-EQ|LTT|str|10:15:01\ntopic SBI-EQ|LTP|r8|200\nend\n"
    "wait 1500\n"
    "batch\ntopic ACC-EQ|VTT|i4|150\ntopic ACC-EQ|LTT|str|10:15:02\ntopic ACC-EQ|LTP|r8|101\n"
    "topic SBI-EQ|LTT|str|10:15:02\ntopic SBI-EQ|LTP|r8|201\nend\n";

class FaultTest : public ::testing::Test {
protected:
    void settings(const std::string& outputFolder = "out/", const std::string& extra = "") {
        writeFile(folder.file("Tickora.ini"),
                  "[Tickora]\nRTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=1000\n"
                  "CSVFolderPath=" +
                      outputFolder + "\nScrip1=ACC-EQ;ACC;LTP;LTT;VTT\nScrip2=SBI-EQ;SBI;LTP;LTT\n" + extra);
    }
    std::unique_ptr<ProgramRun> start(const std::string& script, std::map<std::string, std::string> environment = {}) {
        writeFile(folder.file("replay.txt"), script);
        environment.emplace("TICKORA_REPLAY", folder.file("replay.txt"));
        return std::make_unique<ProgramRun>(folder.path().string(), environment);
    }
    // After Ctrl+C: both stop lines, and the end the signal gives.
    static void expectStopInBound(ProgramRun& run) {
        run.signal(SIGINT);
        const auto ending = run.wait(10s);
        ASSERT_TRUE(ending) << run.output();
        EXPECT_EQ(ending->signal, SIGINT);
        const std::string output = run.output();
        EXPECT_NE(output.find("Velquor Thread Stopped"), std::string::npos) << output;
        EXPECT_NE(output.find("RTDClient Stopped"), std::string::npos) << output;
    }
    std::string file(const std::string& name) const { return readFile(folder.file(name)); }
    // Replaces a file the program writes with a folder, which no stream can open.
    void blockFile(const std::string& name) {
        const std::string path = folder.file(name);
        ASSERT_TRUE(eventually([&] {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            return std::filesystem::create_directory(path, ignored);
        }));
    }
    // The orderly end after an output fault: the text, the teardown, the
    // prompt, and exit code 1 after Enter.
    void expectOrderlyEnd(ProgramRun& run, const std::string& text) {
        ASSERT_TRUE(run.waitForOutput("Press Enter to Quit\n")) << run.output();
        const std::string output = run.output();
        const auto reported = output.find(text + "\n");
        ASSERT_NE(reported, std::string::npos) << output;
        EXPECT_LT(reported, output.find("RTDClient Stopped"));
        EXPECT_NE(output.find("Velquor Thread Stopped"), std::string::npos);
        EXPECT_NE(file("errorLog.txt").find(" : " + text + "\n"), std::string::npos);
        run.writeInput("\n");
        const auto ending = run.wait();
        ASSERT_TRUE(ending);
        EXPECT_TRUE(ending->exited);
        EXPECT_EQ(ending->code, 1);
    }

    TempFolder folder;
};

// An output file that cannot be opened in the middle of a run ends it in
// order, and leaves what the other files took before it whole.
struct BlockedOutput {
    const char* name;
    const char* blocked;  // replaced by a folder once the watched file has lines
    const char* watched;
    bool watchedUnchanged;  // or only kept whole up to then
};

void PrintTo(const BlockedOutput& c, std::ostream* out) { *out << c.blocked; }

class BlockedOutputTest : public FaultTest, public ::testing::WithParamInterface<BlockedOutput> {};

TEST_P(BlockedOutputTest, EndsTheRunInOrderAndKeepsWhatWasWritten) {
    const BlockedOutput& c = GetParam();
    settings();
    auto run = start(kTwoTrades);
    ASSERT_TRUE(eventually([&] { return !file(c.watched).empty(); }));
    const std::string before = file(c.watched);
    blockFile(c.blocked);
    expectOrderlyEnd(*run, "Error opening file - " + folder.file(c.blocked));
    if (c.watchedUnchanged) {
        EXPECT_EQ(file(c.watched), before);
    } else {
        EXPECT_EQ(file(c.watched).substr(0, before.size()), before);
    }
}

INSTANTIATE_TEST_SUITE_P(FaultTest, BlockedOutputTest,
                         ::testing::Values(BlockedOutput{"QuotesFile", "out/abquotes.csv", "out/ACC.csv", false},
                                           BlockedOutput{"Archive", "out/ACC.csv", "out/SBI.csv", true},
                                           BlockedOutput{"LastPricesFile", "out/last_prices.csv", "out/ACC.csv",
                                                         false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultTest, FullDiskIsReportedAndLeavesEarlierLinesWhole) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
    const std::string disk = folder.file("disk");
    std::filesystem::create_directory(disk);
    if (std::system(("mount -t tmpfs -o size=16k tmpfs " + disk + " 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    struct Unmount {
        std::string disk;
        ~Unmount() { (void)std::system(("umount " + disk).c_str()); }
    } unmount{disk};
    // Fifty scrips trading every 60 ms fill the disk within a few seconds.
    std::string ini =
        "[Tickora]\nRTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nCSVFolderPath=" + disk + "/\n";
    std::string script;
    for (int s = 0; s < 50; ++s)
        ini += "Scrip" + std::to_string(s + 1) + "=S" + std::to_string(s) + ";T" + std::to_string(s) + ";LTP;LTT\n";
    for (int t = 0; t < 400; ++t) {
        script += "batch\n";
        for (int s = 0; s < 50; ++s) {
            script += "topic S" + std::to_string(s) + "|LTT|str|10:15:" + std::to_string(10 + t % 50) + "\ntopic S" +
                      std::to_string(s) + "|LTP|r8|" + std::to_string(100 + t) + "\n";
        }
        script += "end\nwait 60\n";
    }
    writeFile(folder.file("Tickora.ini"), ini);
    auto run = start(script);
    ASSERT_TRUE(run->waitForOutput("Press Enter to Quit\n", 60s)) << run->output();
    const std::string output = run->output();
    EXPECT_NE(output.find("Error writing file - " + disk + "/"), std::string::npos) << output;
    // Every line left in the archive is whole.
    const std::string archive = readFile(disk + "/T0.csv");
    ASSERT_FALSE(archive.empty());
    EXPECT_EQ(archive.back(), '\n');
    std::istringstream lines(archive);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 8) << line;
    }
    run->writeInput("\n");
    ASSERT_TRUE(run->wait());
}

TEST_F(FaultTest, AnErrorLogThatCannotBeOpenedLeavesTheConsoleWhole) {
    writeFile(folder.file("Tickora.ini"), "[Tickora]\nRefreshPeriod=5\n");
    std::filesystem::create_directory(folder.file("errorLog.txt"));
    auto run = start("");
    ASSERT_TRUE(run->waitForOutput("Press Enter to Quit\n"));
    EXPECT_EQ(run->output(), "Refresh period should be between 50 and 1000\nPress Enter to Quit\n");
    run->writeInput("\n");
    const auto ending = run->wait();
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->code, 1);
}

// The charting application's second import never returns: the feed goes
// on into the archives and the last prices, and Ctrl+C ends the run with
// both stop lines (the database cannot be saved: the application does not
// answer).
TEST_F(FaultTest, AChartingApplicationThatStopsAnsweringHoldsUpNeitherTheFeedNorTheStop) {
    settings();
    auto run = start(kTwoTrades, {{"TICKORA_BROKER_HANGS_AFTER", "2"}});
    ASSERT_TRUE(run->waitForOutput("Amibroker does not answer\n")) << run->output();
    ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == "ACC:101\nSBI:201\n"; })) << run->output();
    EXPECT_EQ(linesOf(file("out/ACC.csv")).size(), 2u);
    expectStopInBound(*run);
    const auto journal = linesOf(file("broker-journal.txt"));
    const std::string import = "Import 0 " + folder.file("out/abquotes.csv") + " rtd.format";
    EXPECT_EQ(std::count(journal.begin(), journal.end(), import), 2);
    EXPECT_EQ(journal.back(), import);
    EXPECT_NE(file("errorLog.txt").find(" : Amibroker does not answer\n"), std::string::npos);
}

// NTDirect.dll stops returning from its first call: the feed goes on into
// the last prices, and Ctrl+C ends the run with both stop lines.
TEST_F(FaultTest, AnNTDirectThatStopsReturningHoldsUpNeitherTheFeedNorTheStop) {
    settings("out/", "Client=NT\n");
    writeFile(folder.file("hold"), "");
    auto run = start(kTwoTrades, {{"NTDIRECT_HOLD", folder.file("hold")}, {"NTDIRECT_LOG", folder.file("nt.txt")}});
    ASSERT_TRUE(run->waitForOutput("NTDirect does not answer\n")) << run->output();
    ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == "ACC:101\nSBI:201\n"; })) << run->output();
    expectStopInBound(*run);
    EXPECT_EQ(file("nt.txt"), "");
}

TEST_F(FaultTest, AMisbehavingServerIsReportedAndTheGoodDataStillArrives) {
    settings();
    auto run = start(
        "refuse start 2\n"
        "refuse topic SBI-EQ|LTT\n"
        "batch\ntopic ACC-EQ|VTT|i4|100\ntopic ACC-EQ|LTT|str|10:15:01\ntopic ACC-EQ|LTP|r8|100\nend\n"
        "wait 200\nfail refresh\nwait 200\n"
        "batch\ntopic ACC-EQ|VTT|i4|150\ntopic ACC-EQ|LTT|str|10:15:02\ntopic ACC-EQ|LTP|r8|101\nend\n"
        "wait 1500\nmalformed refresh\nwait 1500\n"
        "batch\ntopic ACC-EQ|VTT|i4|170\ntopic ACC-EQ|LTT|str|10:15:03\ntopic ACC-EQ|LTP|r8|102\n"
        "topic SBI-EQ|LTP|r8|200\nend\n");
    ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == "ACC:102\nSBI:200\n"; })) << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    const std::string output = run->output();
    EXPECT_NE(
        output.find("Unable to start RTD Server. Waiting \rUnable to start RTD Server. Waiting \rRTD Server Started"),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("Topic Connection Failed - SBI-EQ | LTT - hr - -2147467259 - 0\n"), std::string::npos);
    EXPECT_NE(output.find("RefreshData COM failure. - hr - -2147467259\n"), std::string::npos);
    EXPECT_NE(output.find("RefreshData COM failure. - hr - -2147352565\n"), std::string::npos);
    EXPECT_NE(output.find("RTDClient Stopped"), std::string::npos);
    const std::string archive = file("out/ACC.csv");
    for (const char* bar : {",101501,100,", ",101502,101,", ",101503,102,"}) {
        EXPECT_NE(archive.find(bar), std::string::npos) << bar << "\n" << archive;
    }
}

TEST_F(FaultTest, ValuesAFailedRefreshLeftAtTheServerStillArrive) {
    // The server notifies once for its last batch, and that refresh fails.
    settings();
    auto run = start(
        "batch\ntopic ACC-EQ|VTT|i4|100\ntopic ACC-EQ|LTT|str|10:15:01\ntopic ACC-EQ|LTP|r8|100\nend\n"
        "wait 300\nfail refresh\n"
        "batch\ntopic ACC-EQ|VTT|i4|150\ntopic ACC-EQ|LTT|str|10:15:02\ntopic ACC-EQ|LTP|r8|101\nend\n");
    ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == "ACC:101\nSBI:0\n"; })) << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    EXPECT_NE(run->output().find("RefreshData COM failure. - hr - -2147467259\n"), std::string::npos);
    EXPECT_NE(file("out/ACC.csv").find(",101502,101,"), std::string::npos);
}

}  // namespace
}  // namespace tickora::testing
