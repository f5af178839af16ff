// Two whole programs and a real broker: Tickora A on the simulator
// publishes its feed, Tickora B reads it through Tickora.Remote. B gets
// each of A's records as a refresh of its own, with A's trade time, price
// and day volume, however many trades of a scrip one of A's cycles holds.
// B's ticks carry the hundredths of its own clock, so trades that reach it
// within one hundredth share a line, as any client's do.

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <thread>

#include "base/text.h"
#include "tests/support/cuttable_link.h"
#include "tests/support/program_run.h"
#include "tests/support/replay_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_broker.h"

namespace tickora::testing {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kScrips = {
    "NIFTY-FUT;NIFTY;Last Traded Price;Last Trade Time;Volume Traded Today;Open Interest;1;Best Buy Rate;"
    "Best Sell Rate;Best Buy Qty;Best Sell Qty",
    "BANKNIFTY-FUT;BANKNIFTY;Last Traded Price;Last Trade Time;Volume Traded Today;Open Interest;1;Best Buy Rate;"
    "Best Sell Rate;Best Buy Qty;Best Sell Qty",
    "RELIANCE-EQ;RELIANCE;Last Traded Price;Last Trade Time;Volume Traded Today;;1;Best Buy Rate;Best Sell Rate;"
    "Best Buy Qty;Best Sell Qty",
};
const std::vector<std::string> kTickers = {"NIFTY", "BANKNIFTY", "RELIANCE"};

// One program's folder, settings and run.
struct Desk {
    void settings(const std::string& keys, int refreshPeriod = 50) {
        std::string text = "[Tickora]\nCSVFolderPath=out/\nRefreshPeriod=" + std::to_string(refreshPeriod) +
                           "\nArchive=true\nBarPeriod=0\nClient=Files\n" + keys;
        for (std::size_t i = 0; i < kScrips.size(); ++i)
            text += "Scrip" + std::to_string(i + 1) + "=" + kScrips[i] + "\n";
        writeFile(folder.file("Tickora.ini"), text);
    }
    // By default one trade of each scrip every 400 ms.
    void start(const std::string& interval = "400", const std::string& rate = "7.5") {
        run = std::make_unique<ProgramRun>(folder.path().string(), std::map<std::string, std::string>{
                                                                       {"TICKORA_SIMULATOR_INTERVAL", interval},
                                                                       {"TICKORA_SIMULATOR_RATE", rate},
                                                                   });
    }
    void stop() {
        ASSERT_TRUE(run);
        run->signal(SIGINT);
        ASSERT_TRUE(run->wait(20s)) << run->output();
    }
    std::string file(const std::string& name) const { return readFile(folder.file(name)); }
    // Every line of the scrip's archive: its ticks, each with its depth line.
    std::vector<std::string> archive(const std::string& ticker) const {
        return linesOf(file("out/" + ticker + ".csv"));
    }
    std::vector<std::string> ticks(const std::string& ticker) const {
        std::vector<std::string> found;
        for (const auto& line : archive(ticker)) {
            if (line.starts_with(ticker + ",")) found.push_back(line);
        }
        return found;
    }
    bool hasTicks(std::size_t count) const {
        for (const auto& ticker : kTickers) {
            if (ticks(ticker).size() < count) return false;
        }
        return true;
    }
    bool said(const std::string& text) const { return run && run->output().find(text) != std::string::npos; }

    TempFolder folder;
    std::unique_ptr<ProgramRun> run;
};

// An archive line with its time cut to HH:MM:SS.
std::string withoutHundredths(const std::string& line) {
    auto fields = fieldsOf(line);
    if (fields.size() > 2) fields[2] = fields[2].substr(0, 8);
    std::string joined;
    for (const auto& field : fields) joined += (joined.empty() ? "" : ",") + field;
    return joined;
}

std::vector<std::string> withoutHundredths(const std::vector<std::string>& lines) {
    std::vector<std::string> cut;
    for (const auto& line : lines) cut.push_back(withoutHundredths(line));
    return cut;
}

// A trade as the client saw it: its time (HH:MM:SS), its price as the
// archives write it, and its volume.
struct Trade {
    std::string time;
    std::string price;
    long long volume = 0;
    bool operator==(const Trade&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Trade& trade) {
    return out << trade.time << " " << trade.price << " " << trade.volume;
}

std::string archivedNumber(double value) {
    char text[kNumberTextLimit + 1];
    return std::string(text, writeNumber(text, value));
}

// The scrip's trades in its archive: each line a record, a line written
// again (a trade that joined it) carrying the volume since it was last
// written. The first line's volume is left out: it depends on when the
// program joined the day.
std::vector<Trade> archivedTrades(const std::vector<std::string>& lines) {
    std::vector<Trade> trades;
    std::string previousTime;
    long long previousVolume = 0;
    for (const auto& line : lines) {
        const auto fields = fieldsOf(line);
        const long long volume = std::stoll(fields[7]);
        trades.push_back({fields[2], fields[6], fields[2] == previousTime ? volume - previousVolume : volume});
        previousTime = fields[2];
        previousVolume = volume;
    }
    if (!trades.empty()) trades.front().volume = 0;
    return trades;
}

// The scrip's trades in a recording of the client's refreshes: one for
// each refresh that carried the scrip's values, its volume the rise of
// the day volume. The first one's volume is left out.
std::vector<Trade> recordedTrades(const std::filesystem::path& folder, const std::string& scrip) {
    std::vector<Trade> trades;
    long long previousDayVolume = -1;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::optional<Trade> trade;
        long long dayVolume = 0;
        for (const auto& line : linesOf(readFile(entry.path().string()))) {
            if (line == "end" && trade) {
                trade->volume = previousDayVolume < 0 ? 0 : dayVolume - previousDayVolume;
                previousDayVolume = dayVolume;
                trades.push_back(*trade);
            }
            if (line == "batch" || line == "end") trade.reset();
            if (!line.starts_with("topic " + scrip + "|")) continue;
            const auto fields = fieldsOf(line.substr(6), '|');
            if (fields.size() != 4) continue;
            if (!trade) trade.emplace();
            if (fields[1] == "Last Trade Time") trade->time = fields[3];
            if (fields[1] == "Last Traded Price") trade->price = archivedNumber(std::stod(fields[3]));
            if (fields[1] == "Volume Traded Today") dayVolume = std::stoll(fields[3]);
        }
    }
    return trades;
}

// The volume of the scrip's lines in each second, as the charting
// application keeps them: a line written again replaces the one before.
std::map<std::string, long long> volumeBySecond(const std::vector<std::string>& lines) {
    std::map<std::string, long long> volumes;
    std::string previousTime;
    long long previousVolume = 0;
    for (const auto& line : lines) {
        const auto fields = fieldsOf(line);
        const long long volume = std::stoll(fields[7]);
        volumes[fields[2].substr(0, 8)] += fields[2] == previousTime ? volume - previousVolume : volume;
        previousTime = fields[2];
        previousVolume = volume;
    }
    return volumes;
}

int secondOfDay(const std::string& time) {
    return std::stoi(time.substr(0, 2)) * 3600 + std::stoi(time.substr(3, 2)) * 60 + std::stoi(time.substr(6, 2));
}

// B has A's ticks up to the gap, then one that carries the volume of the
// trades it missed, then A's again.
void expectTheGapThenThePublishersTicks(const std::vector<std::string>& publishedTicks,
                                        const std::vector<std::string>& servedTicks, const std::string& gapFrom) {
    const auto published = withoutHundredths(publishedTicks);
    const auto served = withoutHundredths(servedTicks);
    std::size_t same = 0;
    while (same < served.size() && same < published.size() && served[same] == published[same]) ++same;
    ASSERT_GT(same, 0u);
    ASSERT_LT(same, served.size());
    const auto first = std::find(published.begin(), published.end(), served[same]);
    EXPECT_EQ(first, published.end()) << "the tick after the gap: " << served[same];
    const std::vector<std::string> after(served.begin() + static_cast<std::ptrdiff_t>(same) + 1, served.end());
    ASSERT_GE(after.size(), 3u);
    const std::vector<std::string> tail(published.end() - static_cast<std::ptrdiff_t>(after.size()), published.end());
    EXPECT_EQ(after, tail);
    EXPECT_LE(fieldsOf(served[same - 1])[2], gapFrom);
}

class DeskFeed : public ::testing::Test {
protected:
    DeskFeed() {
        a.settings("RTDServerProgID=Tickora.Simulator\nPublish=" + broker.url("desk") + "\n");
        b.settings("RTDServerProgID=Tickora.Remote\nRemoteBroker=" + broker.url("desk") + "\n");
    }

    // B's link back: B heals, says the gap and trades on; then both stop,
    // B hearing A go offline and ending with A's last prices.
    void healThenStop() {
        ASSERT_TRUE(b.run->waitForOutput("RTD Server Back - 23 topics connected\n", 60s)) << b.run->output();
        ASSERT_TRUE(b.run->waitForOutput("Gap - * ", 60s)) << b.run->output();
        const std::size_t healed = b.ticks("NIFTY").size();
        ASSERT_TRUE(eventually([&] { return b.ticks("NIFTY").size() >= healed + 4; }, 60s)) << b.run->output();
        a.stop();
        ASSERT_TRUE(b.run->waitForOutput("Remote publisher offline\n")) << b.run->output();
        ASSERT_TRUE(eventually([&] { return b.file("out/last_prices.csv") == a.file("out/last_prices.csv"); }));
        b.stop();
    }
    // The one line of B's gaps file, as fields: the server lost.
    std::vector<std::string> theServerLostGap() {
        const auto gaps = linesOf(b.file("out/gaps.csv"));
        if (gaps.size() != 2u) {
            ADD_FAILURE() << "not one gap: " << b.file("out/gaps.csv");
            return {};
        }
        auto gap = fieldsOf(gaps[1]);
        EXPECT_EQ(gap.size(), 6u) << gaps[1];
        if (gap.size() != 6u) return {};
        EXPECT_EQ(gap[0], "*");
        EXPECT_EQ(gap[5], "server lost\r");
        return gap;
    }

    TestBroker broker;
    Desk a;
    Desk b;
};

TEST_F(DeskFeed, TheSecondTickoraGetsEveryTradeOfThePublisherInARefreshOfItsOwn) {
    // A writes its records once a second and each scrip trades every 20 ms:
    // each of A's cycles carries tens of trades of every scrip.
    a.settings("RTDServerProgID=Tickora.Simulator\nPublish=" + broker.url("desk") + "\n", 1000);
    std::filesystem::create_directory(b.folder.path() / "rec");
    b.settings("RTDServerProgID=Tickora.Remote\nRemoteBroker=" + broker.url("desk") + "\nRecord=rec/\n");
    b.start();
    ASSERT_TRUE(b.run->waitForOutput("Remote broker connected - " + broker.url("desk") + "\n")) << b.run->output();
    a.start("20", "150");
    ASSERT_TRUE(eventually([&] { return a.hasTicks(60); }, 60s)) << a.run->output();
    a.stop();
    // The publisher's last word comes after its last records.
    ASSERT_TRUE(b.run->waitForOutput("Remote publisher offline\n")) << b.run->output();
    ASSERT_TRUE(eventually([&] { return b.file("out/last_prices.csv") == a.file("out/last_prices.csv"); }))
        << b.file("out/last_prices.csv") << "\n"
        << a.file("out/last_prices.csv");
    b.stop();
    for (std::size_t i = 0; i < kTickers.size(); ++i) {
        const auto& ticker = kTickers[i];
        SCOPED_TRACE(ticker);
        const auto published = archivedTrades(a.ticks(ticker));
        EXPECT_EQ(recordedTrades(b.folder.path() / "rec", fieldsOf(kScrips[i], ';')[0]), published);
        // B's lines are A's, under the same labels, with the same volumes.
        EXPECT_EQ(archivedTrades(b.ticks(ticker)), published);
        EXPECT_EQ(volumeBySecond(b.ticks(ticker)), volumeBySecond(a.ticks(ticker)));
        EXPECT_GE(published.size(), 60u);
    }
    EXPECT_EQ(b.file("out/gaps.csv"), "");
}

TEST_F(DeskFeed, ASecondTickoraStartedLateGetsEveryScripsLastValuesAtOnce) {
    a.start();
    ASSERT_TRUE(eventually([&] { return a.hasTicks(3); }, 60s)) << a.run->output();
    a.stop();
    b.start();
    ASSERT_TRUE(eventually([&] { return b.file("out/last_prices.csv") == a.file("out/last_prices.csv"); }))
        << b.run->output() << b.file("out/last_prices.csv") << "\n"
        << a.file("out/last_prices.csv");
    EXPECT_TRUE(b.said("Remote publisher offline\n")) << b.run->output();
    // One tick each: the publisher's last.
    for (const auto& ticker : kTickers) {
        SCOPED_TRACE(ticker);
        const auto ticks = b.ticks(ticker);
        ASSERT_EQ(ticks.size(), 1u) << b.file("out/" + ticker + ".csv");
        const auto published = fieldsOf(a.ticks(ticker).back());
        const auto served = fieldsOf(ticks[0]);
        ASSERT_EQ(served.size(), published.size());
        EXPECT_EQ(served[2].substr(0, 8), published[2].substr(0, 8));  // the trade time
        EXPECT_EQ(served[6], published[6]);  // the price
    }
    b.stop();
}

TEST_F(DeskFeed, ABrokerRestartedMidRunHealsBothAndTheSecondRecordsTheGapItSaw) {
    b.start();
    ASSERT_TRUE(b.run->waitForOutput("Remote broker connected - ")) << b.run->output();
    a.start();
    ASSERT_TRUE(eventually([&] { return b.hasTicks(3); }, 60s)) << a.run->output() << b.run->output();
    broker.stop();
    ASSERT_TRUE(b.run->waitForOutput("RTD Server Lost - hr - -2147417848\n")) << b.run->output();
    ASSERT_TRUE(a.run->waitForOutput("Publish broker lost - ")) << a.run->output();
    // A trades on while the link is cut.
    const std::size_t before = a.ticks("NIFTY").size();
    ASSERT_TRUE(eventually([&] { return a.ticks("NIFTY").size() >= before + 5; }, 60s)) << a.run->output();
    broker.start();
    ASSERT_TRUE(a.run->waitForOutput("Publish broker back - " + broker.url("desk") + "\n", 60s)) << a.run->output();
    healThenStop();
    if (HasFatalFailure()) return;

    EXPECT_NE(b.run->output().find("Remote broker lost - "), std::string::npos) << b.run->output();
    const auto gap = theServerLostGap();
    ASSERT_EQ(gap.size(), 6u);
    for (const auto& ticker : kTickers) {
        SCOPED_TRACE(ticker);
        expectTheGapThenThePublishersTicks(a.ticks(ticker), b.ticks(ticker), gap[2]);
    }
}

TEST_F(DeskFeed, TheSecondTickorasLinkCutForTenSecondsIsAGapItRecords) {
    // B reaches the broker through a link that can be cut; A stays connected.
    CuttableLink link(broker.port());
    b.settings("RTDServerProgID=Tickora.Remote\nRemoteBroker=" + link.url("desk") + "\n");
    b.start();
    ASSERT_TRUE(b.run->waitForOutput("Remote broker connected - ")) << b.run->output();
    a.start();
    ASSERT_TRUE(eventually([&] { return b.hasTicks(3); }, 60s)) << a.run->output() << b.run->output();
    link.cut();
    ASSERT_TRUE(b.run->waitForOutput("RTD Server Lost - hr - -2147417848\n")) << b.run->output();
    std::this_thread::sleep_for(10s);
    link.mend();
    healThenStop();
    if (HasFatalFailure()) return;

    EXPECT_FALSE(a.said("Publish broker lost - ")) << a.run->output();
    EXPECT_TRUE(b.said("Remote broker lost - ")) << b.run->output();
    const auto gap = theServerLostGap();
    ASSERT_EQ(gap.size(), 6u);
    // From B's last trade before the cut to its first after: the 10 s and more.
    EXPECT_GE(secondOfDay(gap[4]) - secondOfDay(gap[2]), 10) << b.file("out/gaps.csv");
    EXPECT_TRUE(b.said("Gap - * " + gap[2] + " to " + gap[4] + " - server lost\n")) << b.run->output();
    for (const auto& ticker : kTickers) {
        SCOPED_TRACE(ticker);
        // A traded within the gap; B has none of those trades.
        const auto within = [&](const std::string& tick) {
            const int second = secondOfDay(fieldsOf(tick)[2]);
            return second > secondOfDay(gap[2]) && second < secondOfDay(gap[4]);
        };
        const auto published = a.ticks(ticker);
        EXPECT_TRUE(std::any_of(published.begin(), published.end(), within));
        const auto served = b.ticks(ticker);
        EXPECT_TRUE(std::none_of(served.begin(), served.end(), within)) << b.file("out/" + ticker + ".csv");
        expectTheGapThenThePublishersTicks(published, served, gap[2]);
    }
}

}  // namespace
}  // namespace tickora::testing
