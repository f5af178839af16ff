// A charting database that lost the bars imported after its last save,
// then a restart of Tickora: today's bars come back from the archives.

#include <csignal>
#include <ctime>
#include <gtest/gtest.h>

#include "tests/support/replay_program.h"

namespace tickora::testing {
namespace {

using namespace std::chrono_literals;

// Trades without a trade time: the clock labels and dates them, today.
std::string trades(int first, int last) {
    std::string script;
    for (int t = first; t <= last; ++t) {
        script += "batch\ntopic A-EQ|VTT|i4|" + std::to_string(1000 + 10 * t) + "\ntopic A-EQ|LTP|r8|" +
                  std::to_string(100 + t) + "\nend\nwait 100\n";
    }
    return script;
}

std::vector<std::string> prices(const std::string& bars) {
    std::vector<std::string> closes;
    for (const auto& line : linesOf(bars)) closes.push_back(fieldsOf(line).at(6));
    return closes;
}

std::string localDate() {
    const std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", std::localtime(&now));
    return text;
}

class RestartFill : public ReplayProgramTest {};

TEST_F(RestartFill, TheBarsADatabaseLostComeBackFromTheArchivesAtTheNextStart) {
    const std::string day = localDate();
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=0\nAbDbPath=db\n",
             {"A-EQ;A;LTP;;VTT"});
    const std::map<std::string, std::string> inMemory = {{"TICKORA_BROKER_IN_MEMORY", "1"}};
    const auto archived = [&](std::size_t count) {
        return [&, count] { return prices(file("out/A.csv")).size() == count; };
    };
    // A first run, stopped in order: AmiBroker saves its bars.
    auto first = start(trades(0, 2), inMemory);
    ASSERT_TRUE(eventually(archived(3))) << first->output();
    first->signal(SIGINT);
    ASSERT_TRUE(first->wait(10s));
    const auto saved = prices(file("db/A.csv"));
    // A second run ends unsaved: the bars imported since are lost.
    auto second = start(trades(3, 5), inMemory);
    ASSERT_TRUE(eventually(archived(6))) << second->output();
    second->signal(SIGKILL);
    ASSERT_TRUE(second->wait(10s));
    const auto lost = prices(file("db/A.csv"));
    // Started again, with no new trade.
    auto third = start("", inMemory);
    const bool said = third->waitForOutput("Restored 6 records of today from the archives\n");
    third->signal(SIGINT);
    ASSERT_TRUE(third->wait(10s));
    if (localDate() != day) GTEST_SKIP() << "the runs crossed midnight: their records are of two days";

    EXPECT_EQ(saved, (std::vector<std::string>{"100", "101", "102"}));
    EXPECT_EQ(lost, saved);
    EXPECT_TRUE(said) << third->output();
    EXPECT_NE(second->output().find("Restored 3 records of today from the archives\n"), std::string::npos)
        << second->output();
    EXPECT_EQ(prices(file("db/A.csv")), (std::vector<std::string>{"100", "101", "102", "103", "104", "105"}));
    EXPECT_EQ(prices(file("out/A.csv")).size(), 6u);  // restored lines are not archived again
}

}  // namespace
}  // namespace tickora::testing
