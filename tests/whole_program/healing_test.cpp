// The whole program when its peers let it down: an RTD server that dies
// and comes back, one stuck inside a call, a console nobody reads.

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

#include "tests/support/replay_program.h"

namespace tickora::testing {
namespace {

using namespace std::chrono_literals;

std::string ticks(int first, int last) {
    std::string script;
    for (int t = first; t <= last; ++t) {
        script += "batch\ntopic A-EQ|VTT|i4|" + std::to_string(1000 + 10 * t) +
                  "\ntopic A-EQ|LTT|str|11:00:" + (t < 10 ? "0" : "") + std::to_string(t) + "\ntopic A-EQ|LTP|r8|" +
                  std::to_string(100 + t) + "\nend\nwait 100\n";
    }
    return script;
}

std::vector<std::string> archivedPrices(const std::string& archive) {
    std::vector<std::string> prices;
    for (const auto& line : linesOf(archive)) prices.push_back(fieldsOf(line).at(6));
    return prices;
}

class Healing : public ReplayProgramTest {};

TEST_F(Healing, ALostServerIsMadeAgainAndNoTickIsLostOrDoubled) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=0\n", {"A-EQ;A;LTP;LTT;VTT"});
    auto run = start(ticks(0, 4) + "die\n" + ticks(5, 9));
    ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == "A:109\n"; })) << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    expectInOrder(run->output(), {"RTD Server Started", "RTD Active", "RTD Server Lost - hr - -2147417848\n",
                                  "RTD Application Connected", "RTD Server Started",
                                  "RTD Server Back - 3 topics connected\n", "Velquor Thread Stopped"});
    EXPECT_EQ(archivedPrices(file("out/A.csv")),
              (std::vector<std::string>{"100", "101", "102", "103", "104", "105", "106", "107", "108", "109"}));
    EXPECT_EQ(run->output().find("Topic Disconnection Failed"), std::string::npos);
}

TEST_F(Healing, ADayVolumeThatRestartsWithItsServerNeverMakesAVolumeNegative) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nBarPeriod=60000\n", {"A-EQ;A;LTP;LTT;VTT"});
    std::string script;
    const auto trade = [&](const char* time, int volumeToday, int price) {
        script += "batch\ntopic A-EQ|VTT|i4|" + std::to_string(volumeToday) + "\ntopic A-EQ|LTT|str|" + time +
                  "\ntopic A-EQ|LTP|r8|" + std::to_string(price) + "\nend\nwait 100\n";
    };
    trade("11:00:00", 1000, 100);
    trade("11:00:10", 1500, 101);
    trade("11:00:20", 1789, 102);
    script += "die\n";  // the server made again counts the day afresh
    trade("11:01:05", 1060, 103);
    trade("11:01:10", 1150, 104);
    trade("11:02:00", 1200, 105);
    auto run = start(script);
    ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == "A:105\n"; })) << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    std::vector<std::string> bars;
    for (const auto& line : linesOf(file("broker-db/A.csv"))) bars.push_back(line.substr(line.find(',', 2) + 1));
    EXPECT_EQ(bars, (std::vector<std::string>{"1100,100,102,100,102,789,0", "1101,103,104,103,104,90,0",
                                              "1102,105,105,105,105,50,0"}));
    const std::string output = run->output();
    const std::string said = "Day volume restarted - A 1789 -> 1060\n";
    ASSERT_NE(output.find(said), std::string::npos) << output;
    EXPECT_EQ(output.find("Day volume restarted", output.find(said) + 1), std::string::npos) << output;
    EXPECT_NE(file("errorLog.txt").find(" : " + said), std::string::npos);
}

TEST_F(Healing, WithReconnectOffALostServerStaysLostAndIsNotAskedAgain) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=0\nReconnect=false\n",
             {"A-EQ;A;LTP;LTT;VTT"});
    auto run = start(ticks(0, 2) + "die\n" + ticks(3, 4));
    ASSERT_TRUE(run->waitForOutput("RefreshData COM failure. - hr - -2147417848\n")) << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    const std::string output = run->output();
    // The loss is said, but the server is not made again.
    EXPECT_EQ(output.find("RTD Application Connected", output.find("RTD Server Lost")), std::string::npos) << output;
    EXPECT_EQ(output.find("RefreshData COM failure", output.find("RefreshData COM failure") + 1), std::string::npos);
    EXPECT_EQ(archivedPrices(file("out/A.csv")), (std::vector<std::string>{"100", "101", "102"}));
    // Nor at the stop: its topics are not disconnected, it is not terminated.
    EXPECT_EQ(output.find("Topic Disconnection Failed"), std::string::npos) << output;
    EXPECT_EQ(output.find("stopServer Failed"), std::string::npos) << output;
    EXPECT_NE(output.find("RTDClient Stopped\n"), std::string::npos) << output;
}

TEST_F(Healing, AServerStuckInARefreshDoesNotHoldTheStopBack) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=0\nAbDbPath=db\n",
             {"A-EQ;A;LTP;LTT;VTT"});
    auto run = start(ticks(0, 2) + "hang refresh\n" + ticks(3, 3));
    ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == "A:102\n"; })) << run->output();
    std::this_thread::sleep_for(300ms);  // the refresh of tick 3 is under way and never returns
    const auto signalled = std::chrono::steady_clock::now();
    run->signal(SIGINT);
    const auto ending = run->wait(10s);
    ASSERT_TRUE(ending) << run->output();
    EXPECT_EQ(ending->signal, SIGINT);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 7s);
    const std::string output = run->output();
    EXPECT_NE(output.find("Velquor Thread Stopped"), std::string::npos) << output;
    EXPECT_NE(output.find("RTDClient Stopped"), std::string::npos) << output;
    EXPECT_EQ(linesOf(file("broker-journal.txt")).back(), "SaveDatabase");
    EXPECT_EQ(archivedPrices(file("db/A.csv")), (std::vector<std::string>{"100", "101", "102"}));
}

TEST_F(Healing, AChartingApplicationClosedMidRunIsLinkedAgainAndGetsEveryLine) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=0\n", {"A-EQ;A;LTP;LTT;VTT"});
    auto run = start(ticks(0, 9), {{"TICKORA_BROKER_DIES_AFTER", "4"}});
    ASSERT_TRUE(eventually([&] { return archivedPrices(file("broker-db/A.csv")).size() == 10; })) << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    expectInOrder(run->output(), {"Amibroker Lost - hr - -2147417848\n", "Amibroker Linked Again"});
    EXPECT_EQ(archivedPrices(file("broker-db/A.csv")),
              (std::vector<std::string>{"100", "101", "102", "103", "104", "105", "106", "107", "108", "109"}));
    const auto journal = linesOf(file("broker-journal.txt"));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Visible 1"), 2);
    EXPECT_EQ(journal.back(), "SaveDatabase");
}

TEST_F(Healing, AConsoleNobodyReadsHoldsNothingBack) {
    settings("RTDServerProgID=Tickora.Simulator\nRefreshPeriod=50\nBarPeriod=0\nViewTicData=1\nViewBarData=1\n",
             {"S0;T0;Last Traded Price;Last Trade Time;Volume Traded Today"});
    writeFile(folder.file("replay.txt"), "");
    ProgramRun run(folder.path().string(), {{"TICKORA_SIMULATOR_RATE", "2000"}, {"TICKORA_SIMULATOR_INTERVAL", "5"}},
                   ProgramRun::Output::Unread);
    // The views fill the pipe within a second or so; the output goes on.
    ASSERT_TRUE(eventually(
        [&] { return file("out/last_prices.csv").starts_with("T0:") && file("out/last_prices.csv") != "T0:0\n"; }));
    std::this_thread::sleep_for(2s);
    const std::string before = file("out/last_prices.csv");
    const auto imports = [&] { return linesOf(file("broker-journal.txt")).size(); };
    const std::size_t importsBefore = imports();
    EXPECT_TRUE(
        eventually([&] { return file("out/last_prices.csv") != before && imports() > importsBefore + 5; }, 10s));
    run.signal(SIGINT);
    const auto ending = run.wait(10s);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->signal, SIGINT);
    EXPECT_EQ(linesOf(file("broker-journal.txt")).back(), "SaveDatabase");
}

}  // namespace
}  // namespace tickora::testing
