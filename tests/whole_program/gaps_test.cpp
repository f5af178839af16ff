// The whole program accounts for the holes in its records: a server lost
// until it is back, a run stopped and started again within the day, a scrip
// silent while the rest of the feed trades.

#include <csignal>
#include <gtest/gtest.h>

#include "tests/support/replay_program.h"

namespace tickora::testing {
namespace {

using namespace std::chrono_literals;

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// One trade of each scrip named, at 11:00:<second>.
std::string trade(int second, const std::vector<std::string>& scrips = {"A-EQ"}) {
    std::string batch = "batch\n";
    for (const auto& scrip : scrips) {
        batch += "topic " + scrip + "|VTT|i4|" + std::to_string(1000 + 10 * second) + "\ntopic " + scrip +
                 "|LTT|str|11:00:" + twoDigits(second) + "\ntopic " + scrip + "|LTP|r8|" +
                 std::to_string(100 + second) + "\n";
    }
    return batch + "end\nwait 100\n";
}

std::string trades(int first, int last, const std::vector<std::string>& scrips = {"A-EQ"}) {
    std::string script;
    for (int second = first; second <= last; ++second) script += trade(second, scrips);
    return script;
}

class Gaps : public ReplayProgramTest {
protected:
    void runUntil(const std::string& script, const std::string& lastPrices) {
        auto run = start(script);
        ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == lastPrices; })) << run->output();
        run->signal(SIGINT);
        ASSERT_TRUE(run->wait(10s));
        output += run->output();
    }
    // The records' date, as the archive of A holds it.
    std::string date() const { return fieldsOf(linesOf(file("out/A.csv")).at(0)).at(1); }
    std::string gapLine(const std::string& ticker, const std::string& from, const std::string& to,
                        const std::string& reason) const {
        return ticker + "," + date() + "," + from + "," + date() + "," + to + "," + reason + "\r\n";
    }
    std::string output;
};

constexpr const char* kHeader = "Ticker,FromDate,FromTime,ToDate,ToTime,Reason\r\n";

TEST_F(Gaps, ARunStoppedAndStartedAgainWithinTheDayLeavesAGapFromItsLastRecordToTheFirstNewOne) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=0\n", {"A-EQ;A;LTP;LTT;VTT"});
    runUntil(trades(0, 4), "A:104\n");
    EXPECT_EQ(file("out/gaps.csv"), "");
    // The next run's server first sends the last trade again.
    runUntil(trade(4) + trades(20, 22), "A:122\n");
    EXPECT_EQ(file("out/gaps.csv"), kHeader + gapLine("*", "11:00:04", "11:00:20", "not running"));
    EXPECT_NE(output.find("Gap - * 11:00:04 to 11:00:20 - not running\n"), std::string::npos) << output;
    EXPECT_NE(file("errorLog.txt").find(" : Gap - * 11:00:04 to 11:00:20 - not running\n"), std::string::npos);
}

TEST_F(Gaps, AServerThatDiesAndComesBackLeavesAGapUntilItsFirstNewTrade) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=0\nStatusInterval=1\n",
             {"A-EQ;A;LTP;LTT;VTT"});
    auto run = start(trades(0, 4) + "die\n" + trades(5, 9));
    ASSERT_TRUE(run->waitForOutput(", 1 gaps")) << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    expectInOrder(run->output(), {"RTD Server Lost - hr - -2147417848\n", "RTD Server Back - 3 topics connected\n",
                                  "Gap - * 11:00:04 to 11:00:05 - server lost"});
    EXPECT_EQ(file("out/gaps.csv"), kHeader + gapLine("*", "11:00:04", "11:00:05", "server lost"));
    const std::string log = file("errorLog.txt");
    expectInOrder(log, {" : RTD Server Lost - hr - -2147417848\n", " : Gap - * 11:00:04 to 11:00:05 - server lost\n"});
}

TEST_F(Gaps, WithReconnectOffALostServerIsReportedAndItsGapEndsWithTheRun) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=0\nReconnect=false\n",
             {"A-EQ;A;LTP;LTT;VTT"});
    auto run = start(trades(0, 2) + "die\n" + trades(3, 4));
    ASSERT_TRUE(run->waitForOutput("RTD Server Lost - hr - -2147417848\n")) << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    EXPECT_NE(file("errorLog.txt").find(" : RTD Server Lost - hr - -2147417848\n"), std::string::npos);
    const auto lines = linesOf(file("out/gaps.csv"));
    ASSERT_EQ(lines.size(), 2u) << file("out/gaps.csv");
    const auto gap = fieldsOf(lines[1]);
    ASSERT_EQ(gap.size(), 6u);
    EXPECT_EQ(gap[0] + gap[1] + gap[2], "*" + date() + "11:00:02");
    EXPECT_EQ(gap[5], "server lost\r");
    EXPECT_NE(run->output().find("Gap - * 11:00:02 to " + gap[4] + " - server lost\n"), std::string::npos);
}

TEST_F(Gaps, AScripSilentWhileTheRestTradesLeavesOneGapOnceBeyondTheThreshold) {
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=0\nSilentScripGap=10\n",
             {"A-EQ;A;LTP;LTT;VTT", "B-EQ;B;LTP;LTT;VTT"});
    // B is silent for 5 s, then for 15 s, while A trades every second.
    const std::vector<std::string> both = {"A-EQ", "B-EQ"};
    runUntil("pace 0\n" + trades(0, 0, both) + trades(1, 4) + trades(5, 5, both) + trades(6, 19) + trades(20, 21, both),
             "A:121\nB:121\n");
    EXPECT_EQ(file("out/gaps.csv"), kHeader + gapLine("B", "11:00:05", "11:00:20", "silent"));
    EXPECT_NE(output.find("Gap - B 11:00:05 to 11:00:20 - silent\n"), std::string::npos) << output;
}

}  // namespace
}  // namespace tickora::testing
