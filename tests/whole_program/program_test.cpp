// The whole program on Linux: started in a working folder with a settings
// file and a replay script, stopped with a signal, its console, files,
// charting journal and database checked.

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <vector>

#include "base/console.h"
#include "tests/support/replay_program.h"

namespace tickora::testing {
namespace {

using namespace std::chrono_literals;

class ProgramTest : public ReplayProgramTest {};

TEST_F(ProgramTest, AStartUpErrorIsShownLoggedAndEndsAfterEnter) {
    settings("", {"A;B;C"});
    auto run = start();
    ASSERT_TRUE(run->waitForOutput("Press Enter to Quit\n"));
    EXPECT_EQ(run->output(), "Refresh period should be between 50 and 1000\nPress Enter to Quit\n");
    run->writeInput("xyz\n");
    const auto ending = run->wait();
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->exited);
    EXPECT_EQ(ending->code, 1);
    EXPECT_NE(file("errorLog.txt").find(" : Refresh period should be between 50 and 1000\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.file("out")));
}

// A misspelt key is said before the check that its default fails, on the
// console and in the error log.
TEST_F(ProgramTest, AMisspeltKeyIsSaidBeforeTheCheckItFails) {
    settings("RefrehPeriod=100\n", {"A;B;C"});
    auto run = start();
    ASSERT_TRUE(run->waitForOutput("Press Enter to Quit\n"));
    EXPECT_EQ(run->output(),
              "Unknown setting - RefrehPeriod (RefreshPeriod?)\nRefresh period should be between 50 and 1000\n"
              "Press Enter to Quit\n");
    run->writeInput("\n");
    ASSERT_TRUE(run->wait());
    const std::string log = file("errorLog.txt");
    EXPECT_NE(log.find(" : Unknown setting - RefrehPeriod (RefreshPeriod?)\n"), std::string::npos) << log;
}

// A store over an archive would make the scrip's archive a database: the
// run does not start, and nothing is written over the archive.
TEST_F(ProgramTest, AStoreThatIsAScripsArchiveIsRefusedAtStart) {
    settings("RefreshPeriod=100\nArchive=true\nStore=out/B.csv\n", {"A;B;C"});
    auto run = start();
    ASSERT_TRUE(run->waitForOutput("Press Enter to Quit\n"));
    EXPECT_EQ(run->output(),
              "Store and the archive of B are one file - " + folder.file("out/B.csv") + "\nPress Enter to Quit\n");
    run->writeInput("\n");
    const auto ending = run->wait();
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->code, 1);
    EXPECT_FALSE(std::filesystem::exists(folder.file("out/B.csv")));
}

TEST_F(ProgramTest, AnOutputFolderThatCannotHoldFilesIsAStartUpError) {
    settings("RefreshPeriod=100\n", {"A;B;C"});
    writeFile(folder.file("out"), "a file where the folder should be");
    auto run = start();
    ASSERT_TRUE(run->waitForOutput("Press Enter to Quit\n"));
    EXPECT_EQ(run->output(), "Error opening file - " + folder.file("out/abquotes.csv") + "\nPress Enter to Quit\n");
    run->writeInput("\n");
    const auto ending = run->wait();
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->code, 1);
}

TEST_F(ProgramTest, AFifoInPlaceOfTheQuotesFileIsAStartUpErrorNotAWait) {
    settings("RefreshPeriod=100\n", {"A;B;C"});
    std::filesystem::create_directory(folder.file("out"));
    ASSERT_EQ(mkfifo(folder.file("out/abquotes.csv").c_str(), 0600), 0);
    auto run = start();
    ASSERT_TRUE(run->waitForOutput("Press Enter to Quit\n")) << run->output();
    EXPECT_EQ(run->output(), "Error opening file - " + folder.file("out/abquotes.csv") + "\nPress Enter to Quit\n");
    run->writeInput("\n");
    const auto ending = run->wait();
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->code, 1);
}

TEST_F(ProgramTest, ASignalAtPressEnterEndsTheProcess) {
    settings("RefreshPeriod=10\n", {"A;B;C"});
    auto run = start();
    ASSERT_TRUE(run->waitForOutput("Press Enter to Quit\n"));
    run->signal(SIGINT);
    const auto ending = run->wait(5s);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->signal, SIGINT);
}

TEST_F(ProgramTest, ASignalWhileConnectingEndsTheRunAfterTheFeederWait) {
    settings("RTDServerProgID=No.Such.Server\nRefreshPeriod=100\n", {"A;B;C"});
    auto run = start();
    ASSERT_TRUE(
        run->waitForOutput("Unable to connect to application No.Such.Server - is it registered? Waiting (1)\r"));
    const auto signalled = std::chrono::steady_clock::now();
    run->signal(SIGINT);
    const auto ending = run->wait(10s);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->signal, SIGINT);
    EXPECT_GE(std::chrono::steady_clock::now() - signalled, 2900ms);  // the feeder never started
    expectInOrder(run->output(), {"Velquor Thread Stopped", "RTDClient Stopped"});
}

TEST_F(ProgramTest, RunsAReplayEndToEnd) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=1000\nAbDbPath=db\n",
             {"ACC-EQ;ACC;LTP;LTT;VTT;OI;1;BID;ASK;BQ;AQ", "SBI-EQ;SBI;LTP;LTT"});
    writeFile(folder.file("replay.txt"),
              "# two scrips, three trades\n"
              "batch\n"
              "topic ACC-EQ|VTT|i4|1000\n"
              "topic ACC-EQ|LTT|str|10:15:01\n"
              "topic ACC-EQ|BID|r8|99.5\n"
              "topic ACC-EQ|ASK|r8|100.5\n"
              "topic ACC-EQ|LTP|r8|100\n"
              "topic SBI-EQ|LTT|str|10:15:01\n"
              "topic SBI-EQ|LTP|i4|250\n"
              "topic SBI-EQ|VTT|i4|5\n"
              "end\n"
              "wait 300\n"
              "batch\n"
              "topic ACC-EQ|VTT|i4|1100\n"
              "topic ACC-EQ|LTT|str|10:15:02\n"
              "topic ACC-EQ|LTP|r8|101.25\n"
              "end\n");
    auto run = start();
    ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == "ACC:101.25\nSBI:250\n"; }));
    ASSERT_TRUE(eventually([&] { return file("db/ACC.csv").find("101.25") != std::string::npos; }));
    run->signal(SIGINT);
    const auto ending = run->wait(10s);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->signal, SIGINT);

    const std::string output = run->output();
    expectInOrder(output,
                  {"RTD Application Connected \n", "RTD Server Started \n", "ACC\n",
                   "Topic Connected - 7 - ACC-EQ | LTP\n", "Topic Connected - 6 - ACC-EQ | AQ\n", "SBI\n",
                   "Topic Connected - 15 - SBI-EQ | LTP\n", "Topic Connected - 9 - SBI-EQ | LTT\n", "RTD Active\r"});
    EXPECT_NE(output.find("Velquor Thread Stopped"), std::string::npos);
    EXPECT_EQ(output.substr(output.size() - 18), "RTDClient Stopped\n");
    EXPECT_EQ(output.find("Topic Connected - 10 "), std::string::npos);  // SBI has no volume field

    const std::string today = file("out/ACC.csv").substr(4, 8);
    EXPECT_EQ(file("out/ACC.csv"), "ACC," + today + ",101501,100,100,100,100,0,0,99.5,100.5\n" + "ACC," + today +
                                       ",101502,101.25,101.25,101.25,101.25,100,0,99.5,100.5\n");
    EXPECT_EQ(file("out/SBI.csv"), "SBI," + today + ",101501,250,250,250,250,0,0\n");
    const auto journal = linesOf(file("broker-journal.txt"));
    ASSERT_GE(journal.size(), 4u);
    EXPECT_EQ(journal[0], "Visible 1");
    EXPECT_EQ(journal[1], "SaveDatabase");
    EXPECT_EQ(journal[2], "LoadDatabase " + folder.file("db"));
    EXPECT_EQ(journal[3], "Import 0 " + folder.file("out/abquotes.csv") + " rtd.format");
    EXPECT_EQ(journal.back(), "SaveDatabase");
    EXPECT_EQ(file("db/ACC.csv"), file("out/ACC.csv"));
}

// For a trial without the charting application, or for a program of the
// user's own that reads the files.
TEST_F(ProgramTest, FilesOnlyWritesTheFilesAndUsesNoChartingApplication) {
    settings(
        "RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=1000\nClient=Files\n"
        "StatusInterval=1\nStatus=2\n",
        {"ACC-EQ;ACC;LTP;LTT;VTT"});
    auto run = start("batch\ntopic ACC-EQ|VTT|i4|1000\ntopic ACC-EQ|LTT|str|10:15:01\ntopic ACC-EQ|LTP|r8|100\nend\n");
    ASSERT_TRUE(run->waitForOutput(" - 3 values, 1 ticks, 1 scrips traded in the last 1 s, last write "))
        << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    const std::string output = run->output();
    EXPECT_NE(output.find("Velquor Thread Stopped"), std::string::npos) << output;
    EXPECT_EQ(output.find("Amibroker"), std::string::npos) << output;
    const std::string today = file("out/ACC.csv").substr(4, 8);
    EXPECT_EQ(file("out/ACC.csv"), "ACC," + today + ",101501,100,100,100,100,0,0\n");
    EXPECT_EQ(file("out/last_prices.csv"), "ACC:100\n");
    EXPECT_TRUE(std::filesystem::exists(folder.file("out/abquotes.csv")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("broker-journal.txt"))) << "the charting stand-in was called";
    EXPECT_FALSE(std::filesystem::exists(folder.file("broker-db")));
}

// Started with standard output closed (as some schedulers and service
// wrappers start programs): the console text goes nowhere, and no file the
// program writes takes it in.
TEST_F(ProgramTest, AClosedStandardOutputLendsItsDescriptorToNoFile) {
    settings(
        "RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=0\nStatusInterval=1\n"
        "ViewTicData=1\nRecord=rec/\n",
        {"ACC-EQ;ACC;LTP;LTT;VTT", "SBI-EQ;SBI;LTP;LTT"});
    std::filesystem::create_directory(folder.file("rec"));
    std::string script;
    for (int t = 0; t < 20; ++t) {
        script += "batch\ntopic ACC-EQ|VTT|i4|" + std::to_string(100 + t) +
                  "\ntopic ACC-EQ|LTT|str|10:15:" + std::to_string(10 + t) + "\ntopic ACC-EQ|LTP|r8|" +
                  std::to_string(100 + t) + "\ntopic SBI-EQ|LTT|str|10:15:" + std::to_string(10 + t) +
                  "\ntopic SBI-EQ|LTP|r8|" + std::to_string(200 + t) + "\nend\nwait 20\n";
    }
    writeFile(folder.file("replay.txt"), script);
    ProgramRun run(folder.path().string(), {{"TICKORA_REPLAY", folder.file("replay.txt")}},
                   ProgramRun::Output::StandardOutputClosed);
    ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == "ACC:119\nSBI:219\n"; }));
    run.signal(SIGINT);
    const auto ending = run.wait(10s);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->signal, SIGINT);
    ASSERT_EQ(linesOf(file("out/ACC.csv")).size(), 20u);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        if (!entry.is_regular_file()) continue;
        const std::string content = readFile(entry.path().string());
        for (const char* consoleText : {"Topic Connected", "RTD Active", "Status ", "Velquor Thread Stopped"}) {
            EXPECT_EQ(content.find(consoleText), std::string::npos) << consoleText << " in " << entry.path();
        }
    }
}

// pace 1000000 makes a wait of a day last 2700 years, beyond what the
// clock counts in nanoseconds: it must still be a wait, and the stop still
// ends it.
TEST_F(ProgramTest, AReplayWaitBeyondTheClockStillWaitsAndStops) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\n", {"ACC-EQ;ACC;LTP;LTT"});
    auto run = start(
        "pace 1000000\n"
        "batch\ntopic ACC-EQ|LTT|str|10:15:01\ntopic ACC-EQ|LTP|r8|100\nend\n"
        "wait 86400000\n"
        "batch\ntopic ACC-EQ|LTT|str|10:15:02\ntopic ACC-EQ|LTP|r8|101\nend\n");
    ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == "ACC:100\n"; })) << run->output();
    run->signal(SIGINT);
    const auto ending = run->wait(10s);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->signal, SIGINT) << run->output();
    EXPECT_NE(run->output().find("RTDClient Stopped"), std::string::npos) << run->output();
    EXPECT_EQ(file("out/last_prices.csv"), "ACC:100\n");
}

TEST_F(ProgramTest, AStatusLineShowsTheFeedIsAlive) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nStatusInterval=1\n", {"ACC-EQ;ACC;LTP;LTT;VTT"});
    auto run = start("batch\ntopic ACC-EQ|VTT|i4|1000\ntopic ACC-EQ|LTT|str|10:15:01\ntopic ACC-EQ|LTP|r8|100\nend\n");
    ASSERT_TRUE(run->waitForOutput(" - 1 ticks in 1 scrips, import ")) << run->output();
    ASSERT_TRUE(run->waitForOutput(" - 0 ticks in 0 scrips, import ")) << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    const std::string output = run->output();
    const auto status = output.find("Status ");
    ASSERT_NE(status, std::string::npos);
    const auto end = output.find('\r', status);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(output.substr(status, end - status).find('\n'), std::string::npos) << "a status line, ended by CR";
    EXPECT_LE(end - status, kStatusWidth) << "it fits an 80-column console";
    EXPECT_EQ(output.find("RTD Active\rStatus "), std::string::npos) << "RTD Active stays readable";
}

TEST_F(ProgramTest, AFeederFailureIsLoggedAndEndsTheRunInOrder) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\n", {"ACC-EQ;ACC;LTP"});
    writeFile(folder.file("replay.txt"), "wait 10\n");
    std::filesystem::create_directories(folder.file("out/last_prices.csv"));  // cannot be opened as a file
    auto run = start();
    ASSERT_TRUE(run->waitForOutput("Press Enter to Quit\n"));
    const std::string output = run->output();
    const std::string failure = "Error opening file - " + folder.file("out/last_prices.csv");
    expectInOrder(output, {failure + "\n", "RTDClient Stopped", "Press Enter to Quit\n"});
    EXPECT_NE(output.find("Velquor Thread Stopped"), std::string::npos);
    EXPECT_NE(file("errorLog.txt").find(" : " + failure + "\n"), std::string::npos);
    run->writeInput("\n");
    const auto ending = run->wait();
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->exited);
    EXPECT_EQ(ending->code, 1);
}

TEST_F(ProgramTest, NothingLostOrDoubledInOneMinuteBars) {
    constexpr int kScrips = 100;
    constexpr int kBatches = 10000;
    std::vector<std::string> scrips;
    for (int s = 0; s < kScrips; ++s)
        scrips.push_back("S" + std::to_string(s) + ";T" + std::to_string(s) + ";LTP;LTT;VTT");
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=60000\n", scrips);

    // The script, and the bars its ticks make, worked out independently.
    struct Bar {
        double open = 0, high = 0, low = 0, close = 0;
        long long firstVolume = 0, lastVolume = 0;
    };
    std::vector<std::map<std::string, Bar>> bars(kScrips);
    std::vector<std::string> order;  // per scrip, label order is the map's (labels ascend)
    std::ostringstream script;
    std::vector<long long> volume(kScrips, 1000);
    std::vector<int> ticks(kScrips, 0);
    std::vector<double> lastPrice(kScrips, 0);
    for (int b = 0; b < kBatches; ++b) {
        const int s = b % kScrips;
        const int second = ticks[s]++;
        char time[32];
        std::snprintf(time, sizeof time, "11:%02d:%02d", 10 + second / 60, second % 60);
        volume[s] += 1 + (b * 7) % 13;
        const double price = b + 1 == kBatches - (kScrips - 1 - s) ? 9000.5 + s : 100 + ((b * 37) % 400) / 4.0;
        lastPrice[s] = price;
        script << "batch\ntopic S" << s << "|VTT|i4|" << volume[s] << "\ntopic S" << s << "|LTT|str|" << time
               << "\ntopic S" << s << "|LTP|r8|" << price << "\nend\n";
        if (b % 10 == 9) script << "wait 1\n";
        Bar& bar = bars[s][std::string(time).substr(0, 2) + std::string(time).substr(3, 2)];
        if (bar.firstVolume == 0) {
            bar.open = bar.high = bar.low = price;
            bar.firstVolume = volume[s];
        }
        bar.high = std::max(bar.high, price);
        bar.low = std::min(bar.low, price);
        bar.close = price;
        bar.lastVolume = volume[s];
    }
    writeFile(folder.file("replay.txt"), script.str());
    std::string finalPrices;
    for (int s = 0; s < kScrips; ++s) {
        std::ostringstream line;
        line << "T" << s << ":" << lastPrice[s] << "\n";
        finalPrices += line.str();
    }

    auto run = start();
    ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == finalPrices; }, 120s)) << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    EXPECT_EQ(run->output().find("Duplicate:"), std::string::npos);

    for (int s = 0; s < kScrips; ++s) {
        std::map<std::string, std::string> lastLineOfBar;
        for (const auto& line : linesOf(file("out/T" + std::to_string(s) + ".csv"))) {
            lastLineOfBar[line.substr(line.find(',', line.find(',') + 1) + 1, 4)] = line;
        }
        ASSERT_EQ(lastLineOfBar.size(), bars[s].size()) << "scrip " << s;
        long long reference = 0;
        for (const auto& [label, bar] : bars[s]) {
            // The first bar is seeded with its first day volume; later ones
            // count from the end of the bar before.
            const long long barVolume = bar.lastVolume - (reference == 0 ? bar.firstVolume : reference);
            reference = bar.lastVolume;
            std::ostringstream expected;
            expected << "," << label << "," << bar.open << "," << bar.high << "," << bar.low << "," << bar.close << ","
                     << barVolume << ",0";
            const std::string& line = lastLineOfBar[label];
            EXPECT_EQ(line.substr(line.find(',', line.find(',') + 1)), expected.str()) << "scrip " << s;
        }
    }
}

TEST_F(ProgramTest, EveryTickReachesItsArchiveOnceInOrder) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=0\n",
             {"A-EQ;A;LTP;LTT;VTT", "B-EQ;B;LTP;LTT;VTT"});
    std::ostringstream script;
    std::vector<std::string> expected[2];
    long long volume = 100;
    for (int t = 0; t < 16; ++t) {
        const int s = t % 2;
        const double price = 50 + t * 0.25;
        volume += 10 + t;
        char time[32];
        std::snprintf(time, sizeof time, "11:00:%02d", t);
        script << "batch\ntopic " << (s ? "B-EQ" : "A-EQ") << "|VTT|i4|" << volume << "\ntopic "
               << (s ? "B-EQ" : "A-EQ") << "|LTT|str|" << time << "\ntopic " << (s ? "B-EQ" : "A-EQ") << "|LTP|r8|"
               << price << "\nend\nwait 150\n";
        std::ostringstream line;
        line << price << "," << price << "," << price << "," << price;
        expected[s].push_back(std::string(time) + "|" + line.str());
    }
    writeFile(folder.file("replay.txt"), script.str());
    auto run = start();
    ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == "A:53.5\nB:53.75\n"; }, 60s)) << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    for (int s = 0; s < 2; ++s) {
        std::vector<std::string> seen;
        for (const auto& line : linesOf(file(s ? "out/B.csv" : "out/A.csv"))) {
            const auto fields = fieldsOf(line);
            ASSERT_GE(fields.size(), 9u);
            seen.push_back(fields[2].substr(0, 8) + "|" + fields[3] + "," + fields[4] + "," + fields[5] + "," +
                           fields[6]);
        }
        EXPECT_EQ(seen, expected[s]) << "scrip " << s;
    }
}

}  // namespace
}  // namespace tickora::testing
