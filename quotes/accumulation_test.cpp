#include "quotes/accumulation.h"

#include <cmath>
#include <gtest/gtest.h>

#include "tests/support/bar_tables.h"
#include "tests/support/console_capture.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/scripted_rtd_server.h"
#include "tests/support/temp_folder.h"

namespace tickora {
namespace {

using testing::i4;
using testing::r8;
using testing::str;

constexpr std::int32_t kOI = 0, kLTT = 1, kVolume = 2, kBid = 3, kAsk = 4, kBidQty = 5, kAskQty = 6, kLTP = 7;

// The update thread's fold on its own: settings made in place, the bars
// and the activity it writes, and no INI file, server or timer.
class Accumulation : public ::testing::Test {
protected:
    struct Fold {
        explicit Fold(const Settings& settings)
            : bars(static_cast<std::size_t>(settings.scripCount), settings.silentScripGap),
              accumulator(settings, bars, activity) {}
        BarBook bars;
        FeedActivity activity;
        Accumulator accumulator;
    };

    void build(const std::string& barPeriod,
               std::vector<std::string> scrips = {"ACC-EQ;ACC;LTP;LTT;VTT;OI;1;BID;ASK;BQ;AQ"}) {
        settings.barPeriod = *barPeriodOf(std::stoi(barPeriod));
        settings.scrips.clear();
        for (const std::string& definition : scrips) settings.scrips.push_back(parseScrip(definition));
        settings.scripCount = static_cast<std::int32_t>(settings.scrips.size());
        state.reset();
        state = std::make_unique<Fold>(settings);
        console.clear();
    }
    // A value that a list of values can copy.
    struct Value {
        Value(platform::OwnedVariant&& value) : shared(std::make_shared<platform::OwnedVariant>(std::move(value))) {}
        std::shared_ptr<platform::OwnedVariant> shared;
    };
    // One batch: (scrip, field, value) in any order; the batch sorts them.
    void fold(std::vector<std::tuple<std::int32_t, std::int32_t, Value>> values) {
        std::vector<BatchEntry> entries;
        for (auto& [scrip, field, value] : values) {
            BatchEntry entry{scrip * 8 + field, {}};
            entry.value.copyFrom(value.shared->get());
            entries.push_back(std::move(entry));
        }
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.topicId < b.topicId; });
        state->accumulator.accumulateBatch(ValueBatch(std::move(entries)));
    }
    QuoteBar cur(int g = 0) {
        return testing::withBars(state->bars, [&](testing::BarTables bars) { return bars.current[g]; });
    }
    QuoteBar prev(int g = 0) {
        return testing::withBars(state->bars, [&](testing::BarTables bars) { return bars.previous[g]; });
    }
    auto unwritten(int g = 0) {
        return testing::withBars(state->bars, [&](testing::BarTables bars) { return bars.unwritten.of(g); });
    }
    const std::string& tradingDate() const { return state->accumulator.tradingDay().date(); }

    testing::FixedClock clock{2024, 3, 7, 10, 20, 0, 470};
    platform::ScopedClock scopedClock{clock};
    testing::ConsoleCapture console;
    testing::TempFolder folder;
    Settings settings;
    std::unique_ptr<Fold> state;
};

TEST_F(Accumulation, OneMinuteBarsWalkThrough) {
    build("60000");
    fold({{0, kVolume, i4(1500)}, {0, kLTT, str("10:15:23")}, {0, kLTP, r8(101.25)}});
    EXPECT_EQ(cur().time, "1015");
    EXPECT_EQ(cur().open, 101.25);
    EXPECT_EQ(cur().high, 101.25);
    EXPECT_EQ(cur().low, 101.25);
    EXPECT_EQ(cur().ltp, 101.25);
    EXPECT_EQ(cur().volumeToday, 1500);
    EXPECT_EQ(prev().volumeToday, 1500);  // seeded
    EXPECT_EQ(cur().volume, 0);
    EXPECT_EQ(cur().pending, 1);

    fold({{0, kVolume, i4(1600)}, {0, kLTT, str("10:15:40")}, {0, kLTP, r8(101.5)}});
    EXPECT_EQ(cur().ltp, 101.5);
    EXPECT_EQ(cur().high, 101.5);
    EXPECT_EQ(cur().low, 101.25);
    EXPECT_EQ(cur().volume, 100);

    fold({{0, kVolume, i4(1700)}, {0, kLTT, str("10:16:02")}, {0, kLTP, r8(101.0)}});
    EXPECT_EQ(cur().time, "1016");
    EXPECT_EQ(cur().volume, 100);
    EXPECT_EQ(prev().time, "1015");  // the unwritten bar is kept for the feeder
    EXPECT_EQ(prev().pending, 1);
    EXPECT_EQ(prev().volume, 100);
    EXPECT_EQ(prev().ltp, 101.5);
}

TEST_F(Accumulation, AWrittenBarCarriesOnlyItsTimeAndVolumeIntoPrevious) {
    build("60000");
    fold({{0, kVolume, i4(1500)}, {0, kLTT, str("10:15:23")}, {0, kLTP, r8(101.25)}});
    testing::withBars(state->bars, [](testing::BarTables bars) {
        bars.current[0].pending = 0;  // the feeder wrote it
        bars.previous[0].ltp = 42;
    });
    fold({{0, kVolume, i4(1700)}, {0, kLTT, str("10:16:02")}, {0, kLTP, r8(101.0)}});
    EXPECT_EQ(prev().time, "1015");
    EXPECT_EQ(prev().volumeToday, 1500);
    EXPECT_EQ(prev().ltp, 42);
    EXPECT_EQ(prev().pending, 0);
    EXPECT_EQ(cur().volume, 200);
}

TEST_F(Accumulation, OpeningBarAt0915IsSeededOnlyForMcxScrips) {
    const std::pair<const char*, std::int32_t> cases[] = {{"ACC-EQ", 1500}, {"mcxGOLD", 0}, {"MCXGOLD", 1500}};
    for (const auto& [topicName, volume] : cases) {
        build("60000", {std::string(topicName) + ";ACC;LTP;LTT;VTT"});
        fold({{0, kVolume, i4(1500)}, {0, kLTT, str("09:15:05")}, {0, kLTP, r8(100)}});
        EXPECT_EQ(cur().time, "0915");
        EXPECT_EQ(cur().volume, volume) << topicName;
    }
}

TEST_F(Accumulation, TickModeCarriesEachTradesOwnVolume) {
    build("0");
    fold({{0, kVolume, i4(1000)}, {0, kLTT, str("10:15:23")}, {0, kLTP, r8(10)}});
    EXPECT_EQ(cur().time, "10:15:23.47");
    EXPECT_EQ(cur().volume, 0);
    // The trade time stays while the clock's hundredths come round: the
    // labels still rise, each trade taking the next free hundredth.
    clock.setTime(10, 20, 0, 50);
    fold({{0, kVolume, i4(1250)}, {0, kLTT, str("10:15:23")}, {0, kLTP, r8(11)}});
    EXPECT_EQ(cur().time, "10:15:23.48");
    EXPECT_EQ(cur().volume, 250);
    clock.setTime(10, 20, 0, 7);
    fold({{0, kVolume, i4(1260)}, {0, kLTT, str("10:15:23")}, {0, kLTP, r8(11)}});
    EXPECT_EQ(cur().time, "10:15:23.49");
    EXPECT_EQ(cur().volume, 10);
    // A later hundredth of the clock is taken as it is.
    clock.setTime(10, 20, 0, 930);
    fold({{0, kVolume, i4(1265)}, {0, kLTT, str("10:15:23")}, {0, kLTP, r8(11)}});
    EXPECT_EQ(cur().time, "10:15:23.93");
}

// Trades in one hundredth, or more trades than hundredths left in their
// second: every one is a record of its own, with a label of its own that
// rises, and no trade's volume is in two records.
TEST_F(Accumulation, EveryTradeIsATickOfItsOwnUnderALabelOfItsOwn) {
    build("0");
    clock.setTime(10, 20, 0, 300);
    fold({{0, kVolume, i4(1000)}, {0, kLTT, str("10:15:23")}, {0, kLTP, r8(100)}});
    clock.setTime(10, 20, 0, 470);
    std::vector<QuoteBar> written;
    // The feeder's take: a record it took is closed, and the next trade
    // opens the next.
    const auto take = [&] {
        platform::LockGuard lock(state->bars.barLock);
        state->bars.takeUnwritten(0, [&](const QuoteBar& record) { written.push_back(record); });
    };
    std::int64_t volumeToday = 1000;
    for (int trade = 0; trade < 80; ++trade) {
        volumeToday += 10;
        if (trade % 7 == 3) take();
        fold({{0, kVolume, i4(static_cast<LONG>(volumeToday))}, {0, kLTT, str("10:15:23")}, {0, kLTP, r8(100)}});
    }
    take();
    ASSERT_EQ(written.size(), 81u);
    std::int64_t volume = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (i > 0) {
            EXPECT_GT(written[i].instant, written[i - 1].instant) << written[i].time;
        }
        volume += written[i].volume;
    }
    EXPECT_EQ(written.back().time, "10:15:24.26");  // 79 hundredths after .47: into the next second
    EXPECT_EQ(volume, 800);
}

TEST_F(Accumulation, AServersFractionOfTheSecondIsTheTicksHundredths) {
    build("0");
    fold({{0, kVolume, i4(1000)}, {0, kLTT, str("10:15:23.5")}, {0, kLTP, r8(10)}});
    EXPECT_EQ(cur().time, "10:15:23.50");
    fold({{0, kVolume, i4(1010)}, {0, kLTT, str("10:15:23.071")}, {0, kLTP, r8(10)}});
    EXPECT_EQ(cur().time, "10:15:23.51");  // before the last: the next free hundredth
    fold({{0, kVolume, i4(1020)}, {0, kLTT, str("10:15:24.07")}, {0, kLTP, r8(10)}});
    EXPECT_EQ(cur().time, "10:15:24.07");
    EXPECT_EQ(cur().date, "20240307");
}

TEST_F(Accumulation, VolumeIsWorkedOutIn32BitArithmetic) {
    build("0");
    fold({{0, kVolume, str("4294967290")}, {0, kLTT, str("10:15:23")}, {0, kLTP, r8(10)}});
    fold({{0, kVolume, str("4294967306")}, {0, kLTT, str("10:15:24")}, {0, kLTP, r8(10)}});
    EXPECT_EQ(cur().volume, 16);
}

TEST_F(Accumulation, ADayVolumeThatFallsIsTheNewReferenceAndIsSaidOncePerScrip) {
    const testing::WorkingFolder working(folder.path());
    build("60000", {"A;AA;LTP;LTT;VTT", "B;BB;LTP;LTT;VTT"});
    const auto trade = [&](int g, LONG volumeToday, const char* time, double price) {
        fold({{g, kVolume, i4(volumeToday)}, {g, kLTT, str(time)}, {g, kLTP, r8(price)}});
    };
    trade(0, 1500, "10:15:00", 100);
    trade(0, 1800, "10:15:10", 101);
    EXPECT_EQ(cur().volume, 300);
    console.clear();
    trade(0, 1060, "10:15:20", 99);  // the server was made again
    EXPECT_EQ(cur().volume, 300);  // the bar keeps what it had
    EXPECT_EQ(cur().ltp, 99);
    EXPECT_EQ(console.text(), "Day volume restarted - AA 1800 -> 1060\n");
    trade(0, 1100, "10:15:30", 100);
    EXPECT_EQ(cur().volume, 340);
    trade(0, 1200, "10:16:00", 100);
    EXPECT_EQ(cur().volume, 100);
    // A fall that opens a bar starts it at 0; said once per scrip.
    console.clear();
    trade(0, 50, "10:17:00", 100);
    EXPECT_EQ(cur().volume, 0);
    trade(0, 80, "10:17:10", 100);
    EXPECT_EQ(cur().volume, 30);
    EXPECT_EQ(console.text(), "");
    trade(1, 900, "10:17:00", 50);
    trade(1, 700, "10:17:05", 50);
    EXPECT_EQ(cur(1).volume, 0);
    EXPECT_EQ(console.text(), "Day volume restarted - BB 900 -> 700\n");
    EXPECT_NE(testing::readFile("errorLog.txt").find(" : Day volume restarted - AA 1800 -> 1060\n"), std::string::npos);
}

TEST_F(Accumulation, DayVolumesThatRunPastThirtyTwoBitsCountOnAndOnlyFallsRestart) {
    const testing::WorkingFolder working(folder.path());
    const struct {
        Value before, after;
        std::int32_t volume;
        bool restart;
    } cases[] = {
        {i4(2147483640), i4(-2147483640), 16, false},  // a 32-bit counter past 2^31
        {str("4294967290"), str("4294967306"), 16, false},  // past 2^32
        {str("2147483640"), str("2147483656"), 16, false},
        {i4(1789), i4(1060), 0, true},
        {str("3000000000"), str("1000"), 0, true},  // a fall the 32-bit difference reads as a gain
        {i4(2147483640), i4(5), 0, true},
        {i4(5), i4(-5), 0, true},
    };
    for (const auto& c : cases) {
        build("0");
        fold({{0, kVolume, c.before}, {0, kLTT, str("10:15:23")}, {0, kLTP, r8(10)}});
        clock.setTime(10, 20, 0, 600);
        fold({{0, kVolume, c.after}, {0, kLTT, str("10:15:24")}, {0, kLTP, r8(11)}});
        const std::string shown = console.text();
        EXPECT_EQ(cur().volume, c.volume) << shown;
        EXPECT_EQ(shown.find("Day volume restarted - ACC ") != std::string::npos, c.restart) << shown;
        clock.setTime(10, 20, 0, 470);
    }
}

TEST_F(Accumulation, OneSecondBarLabel) {
    build("1000");
    fold({{0, kLTT, str("10:15:23")}, {0, kLTP, r8(10)}});
    EXPECT_EQ(cur().time, "101523");
}

TEST_F(Accumulation, PricesWithinABar) {
    build("60000");
    for (double price : {10.0, 12.0, 9.0}) fold({{0, kLTT, str("10:15:23")}, {0, kLTP, r8(price)}});
    EXPECT_EQ(cur().open, 10);
    EXPECT_EQ(cur().high, 12);
    EXPECT_EQ(cur().low, 9);
    EXPECT_EQ(cur().ltp, 9);
}

TEST_F(Accumulation, MorningCheckDropsYesterdaysCloseAtNineOnly) {
    build("60000");
    clock.setTime(9, 16, 0);
    fold({{0, kLTT, str("15:29:59")}, {0, kLTP, r8(10)}});
    EXPECT_EQ(cur().pending, 0);
    clock.setTime(10, 0, 0);
    fold({{0, kLTT, str("15:29:59")}, {0, kLTP, r8(10)}});
    EXPECT_EQ(cur().pending, 1);
    EXPECT_EQ(cur().time, "1529");
}

TEST_F(Accumulation, MissingOrShortTradeTimeTakesTheLocalClock) {
    build("1000");
    fold({{0, kLTP, r8(10)}});
    EXPECT_EQ(cur().time, "102000");
    clock.setTime(10, 21, 5);
    fold({{0, kLTT, str("9:15")}, {0, kLTP, r8(10)}});
    EXPECT_EQ(cur().time, "102105");
}

TEST_F(Accumulation, MultiplierScalesOnlyThePrice) {
    build("60000", {"ACC-EQ;ACC;LTP;LTT;VTT;OI;0.01;BID;ASK;BQ;AQ"});
    fold({{0, kBid, r8(249)}, {0, kAsk, r8(251)}, {0, kLTT, str("10:15:23")}, {0, kLTP, i4(250)}});
    EXPECT_DOUBLE_EQ(cur().ltp, 2.5);
    EXPECT_EQ(cur().bid, 249);
    EXPECT_EQ(cur().ask, 251);
}

TEST_F(Accumulation, DroppedPrices) {
    build("60000");
    platform::OwnedVariant boolean;
    boolean.get().vt = VT_BOOL;
    boolean.get().boolVal = VARIANT_TRUE;
    fold({{0, kLTT, str("10:15:23")}, {0, kLTP, std::move(boolean)}});
    fold({{0, kLTT, str("10:15:23")}, {0, kLTP, str("")}});
    EXPECT_EQ(cur().pending, 0);
    EXPECT_EQ(state->activity.rtdActiveShown.load(), false);
}

TEST_F(Accumulation, UnchangedDayVolumeDropsThePriceButShowsTheRawView) {
    settings.viewRawData = settings.viewTicData = 1;
    build("60000");
    fold({{0, kVolume, i4(1500)}, {0, kLTT, str("10:15:23")}, {0, kLTP, r8(101.25)}});
    state->activity.idleTicks.store(5);
    console.clear();
    fold({{0, kVolume, i4(1500)}, {0, kLTT, str("10:15:30")}, {0, kLTP, r8(102)}});
    EXPECT_EQ(cur().ltp, 101.25);
    EXPECT_EQ(state->activity.idleTicks.load(), 5);
    EXPECT_EQ(console.text(),
              "\n0 - ACC-EQ, LTT - 10:15:30, LTP - 101.25, Vol_today - 1500, OI - 0 B- 0,A- 0,Bq- 0,Aq- 0,"
              "\n0 - ACC-EQ, LTT - 10:15:30, LTP - 101.25, Vol_today - 1500, OI - 0 B- 0,A- 0,Bq- 0,Aq- 0,"
              "\n0- ACC-EQ,LTT- 1015,LTP- 102,N_Vtd- 1500,C_Vtd- 1500,OI- 0,B- 0,A- 0,Bq- 0,Aq- 0,");
}

TEST_F(Accumulation, QuotesAndTheViewsByteForByte) {
    settings.viewBarData = 1;
    settings.viewTicData = 2;
    build("60000");
    fold({{0, kOI, i4(77)},
          {0, kBid, r8(100.5)},
          {0, kAsk, r8(101)},
          {0, kBidQty, i4(10)},
          {0, kAskQty, i4(20)},
          {0, kVolume, i4(500)},
          {0, kLTT, str("10:15:23")},
          {0, kLTP, r8(100.75)}});
    EXPECT_EQ(cur().oi, 77);
    EXPECT_EQ(cur().bidQty, 10);
    EXPECT_EQ(cur().askQty, 20);
    EXPECT_EQ(console.text(),
              "RTD Active\r"
              "\n0 - ACC LTT- 1015, LTP- 100.75, Vol- 0, OI- 77, B - 100.5, A - 101, Bq - 10, Aq - 20, ");
}

TEST_F(Accumulation, RtdActiveIsShownAgainOnlyAfterTheWatchClearedIt) {
    build("60000");
    fold({{0, kLTT, str("10:15:23")}, {0, kLTP, r8(1)}});
    fold({{0, kLTT, str("10:15:24")}, {0, kLTP, r8(2)}});
    EXPECT_EQ(console.text(), "RTD Active\r");
    state->activity.rtdActiveShown.store(false);
    state->activity.idleTicks.store(3);
    fold({{0, kLTT, str("10:15:25")}, {0, kLTP, r8(3)}});
    EXPECT_EQ(console.text(), "RTD Active\rRTD Active\r");
    EXPECT_EQ(state->activity.idleTicks.load(), 0);
}

TEST_F(Accumulation, ValuesNeverCarryOverToAnotherScrip) {
    build("60000", {"A;AA;LTP;LTT;VTT;OI;1;BID;ASK;BQ;AQ", "B;BB;LTP;LTT;VTT;OI;1;BID;ASK;BQ;AQ"});
    // Scrip 0 sends values without its price; scrip 1's price must not take them.
    fold({{0, kVolume, i4(9999)},
          {0, kBid, r8(5)},
          {0, kLTT, str("11:11:11")},
          {1, kLTT, str("10:15:23")},
          {1, kLTP, r8(50)}});
    EXPECT_EQ(cur(1).volumeToday, 0);
    EXPECT_EQ(cur(1).bid, 0);
    EXPECT_EQ(cur(1).time, "1015");
    EXPECT_EQ(cur(0).pending, 0);
}

TEST_F(Accumulation, TopicsKeepTheirLastValueUntilTheServerSendsANewOne) {
    build("60000");
    fold({{0, kOI, i4(5000)},
          {0, kBid, r8(99.5)},
          {0, kAsk, r8(100.5)},
          {0, kBidQty, i4(10)},
          {0, kAskQty, i4(20)},
          {0, kVolume, i4(1000)},
          {0, kLTT, str("10:15:01")},
          {0, kLTP, r8(100)}});
    // Only what changed: the price, its time and the day volume.
    fold({{0, kVolume, i4(1100)}, {0, kLTT, str("10:15:02")}, {0, kLTP, r8(101)}});
    EXPECT_EQ(cur().oi, 5000);
    EXPECT_EQ(cur().bid, 99.5);
    EXPECT_EQ(cur().ask, 100.5);
    EXPECT_EQ(cur().bidQty, 10);
    EXPECT_EQ(cur().askQty, 20);
    EXPECT_EQ(cur().volume, 100);
    // A quote sent on its own reaches the next trade.
    fold({{0, kBid, r8(100.5)}});
    fold({{0, kVolume, i4(1150)}, {0, kLTP, r8(101.5)}});
    EXPECT_EQ(cur().bid, 100.5);
    EXPECT_EQ(cur().time, "1015");  // labelled with the last trade time received
    EXPECT_EQ(cur().volume, 150);
}

TEST_F(Accumulation, ADayVolumeOneRefreshAfterItsPriceNeverMakesAVolumeNegative) {
    // A server that notifies after each single topic.
    for (const char* period : {"60000", "0"}) {
        build(period);
        fold({{0, kVolume, i4(1500)}});
        fold({{0, kLTT, str("10:15:01")}});
        fold({{0, kLTP, r8(100)}});
        for (int trade = 1; trade <= 3; ++trade) {
            fold({{0, kLTP, r8(100 + trade)}});
            EXPECT_GE(cur().volume, 0) << period;
            fold({{0, kVolume, i4(1500 + 100 * trade)}});
        }
        fold({{0, kLTP, r8(110)}});
        EXPECT_EQ(cur().volumeToday, 1800) << period;
        // The minute's bar holds the three trades; the last tick its own.
        EXPECT_EQ(cur().volume, std::string(period) == "0" ? 100 : 300) << period;
    }
}

TEST_F(Accumulation, OnlyATimeLabelsATrade) {
    build("1000");
    fold({{0, kLTT, str("9:15:02")}, {0, kLTP, r8(10)}});
    EXPECT_EQ(cur().time, "091502");  // one-digit hours are padded
    for (const char* notATime : {"10:15:2,3", "25:00:00", "10:60:00", "10:15:61", "ab:cd:ef", "10:15:23.",
                                 "10:15:23.5678", "10:15:23.5a", "10-15-23", " 10:15:2", "", "10:15"}) {
        fold({{0, kLTT, str(notATime)}, {0, kLTP, r8(11)}});
        EXPECT_EQ(cur().time, "091502") << notATime;  // counts as missing: the last trade time stays
    }
}

TEST_F(Accumulation, ALateTradeIsFoldedIntoTheCurrentBar) {
    build("60000");
    const std::tuple<const char*, double, int> trades[] = {
        {"10:15:00", 100, 1000}, {"10:15:10", 104, 1100}, {"10:15:20", 98, 1200}, {"10:15:50", 101, 1300}};
    for (const auto& [time, price, volume] : trades)
        fold({{0, kVolume, i4(volume)}, {0, kLTT, str(time)}, {0, kLTP, r8(price)}});
    testing::withBars(state->bars, [](testing::BarTables bars) {
        bars.current[0].pending = 0;  // the feeder wrote the complete 10:15 bar
    });
    fold({{0, kVolume, i4(1350)}, {0, kLTT, str("10:16:05")}, {0, kLTP, r8(102)}});
    fold({{0, kVolume, i4(1360)}, {0, kLTT, str("10:15:58")}, {0, kLTP, r8(97)}});  // late
    fold({{0, kVolume, i4(1400)}, {0, kLTT, str("10:16:30")}, {0, kLTP, r8(103)}});
    EXPECT_EQ(cur().time, "1016");
    EXPECT_EQ(cur().open, 102);
    EXPECT_EQ(cur().low, 97);
    EXPECT_EQ(cur().high, 103);
    EXPECT_EQ(cur().volume, 100);
    EXPECT_EQ(prev().time, "1015");
    EXPECT_EQ(prev().pending, 0);  // the finished bar is never reopened
    EXPECT_TRUE(unwritten().empty());
}

TEST_F(Accumulation, ATradeTimeHoursBackStartsAfresh) {
    // Yesterday's close, sent at connection before the market opens, does
    // not hold today's trades back.
    build("60000");
    clock.setTime(8, 50, 0);
    fold({{0, kLTT, str("15:29:59")}, {0, kLTP, r8(100)}});
    clock.setTime(9, 15, 0);
    fold({{0, kLTT, str("09:15:00")}, {0, kLTP, r8(101)}});
    EXPECT_EQ(cur().time, "0915");
}

TEST_F(Accumulation, ASessionPastMidnightDatesItsBarsByTheirOwnDay) {
    clock.set(2024, 3, 7, 23, 59, 0);
    build("60000");
    fold({{0, kVolume, i4(1000)}, {0, kLTT, str("23:59:58")}, {0, kLTP, r8(100)}});
    EXPECT_EQ(cur().date, "20240307");
    fold({{0, kVolume, i4(1100)}, {0, kLTT, str("00:00:03")}, {0, kLTP, r8(101)}});
    EXPECT_EQ(cur().time, "0000");
    EXPECT_EQ(cur().date, "20240308");
    EXPECT_EQ(prev().date, "20240307");
    // A trade of the day before that comes late joins the current bar.
    fold({{0, kVolume, i4(1150)}, {0, kLTT, str("23:59:59")}, {0, kLTP, r8(99)}});
    EXPECT_EQ(cur().time, "0000");
    EXPECT_EQ(cur().date, "20240308");
    EXPECT_EQ(cur().low, 99);
    EXPECT_EQ(cur().volume, 150);
    // Round the clock: the same minute a day later is a bar of its own.
    fold({{0, kVolume, i4(1200)}, {0, kLTT, str("08:00:00")}, {0, kLTP, r8(102)}});
    fold({{0, kVolume, i4(1250)}, {0, kLTT, str("16:00:00")}, {0, kLTP, r8(102)}});
    fold({{0, kVolume, i4(1300)}, {0, kLTT, str("00:00:05")}, {0, kLTP, r8(103)}});
    EXPECT_EQ(cur().date, "20240309");
    EXPECT_EQ(cur().volume, 50);
}

TEST_F(Accumulation, ARunLeftOnOvernightDatesTheMorningAnew) {
    clock.set(2024, 3, 7, 15, 29, 0);
    build("60000");
    fold({{0, kLTT, str("15:29:59")}, {0, kLTP, r8(100)}});
    clock.set(2024, 3, 8, 9, 15, 1);
    fold({{0, kLTT, str("09:15:01")}, {0, kLTP, r8(101)}});
    EXPECT_EQ(cur().date, "20240308");
}

TEST_F(Accumulation, TheExchangeTimeZoneGivesTheDateAndTheHourOfTheMarketsRules) {
    // The PC runs on UTC; the exchange on UTC+05:30, where it is 09:05.
    clock.set(2024, 3, 6, 3, 35, 0);
    settings.exchangeUtcOffset = parseUtcOffset("+05:30");
    build("60000");
    EXPECT_EQ(tradingDate(), "20240306");
    clock.set(2024, 3, 6, 23, 35, 0);  // 05:05 of the 7th at the exchange
    build("60000");
    EXPECT_EQ(tradingDate(), "20240307");
    clock.set(2024, 3, 7, 3, 35, 0);  // 09:05 there
    fold({{0, kLTT, str("15:29:59")}, {0, kLTP, r8(100)}});
    EXPECT_EQ(cur().pending, 0);  // yesterday's close, sent at the opening
    clock.set(2024, 3, 7, 4, 35, 0);  // 10:05 there
    fold({{0, kLTT, str("15:29:59")}, {0, kLTP, r8(100)}});
    EXPECT_EQ(cur().pending, 1);
    clock.set(2024, 3, 7, 3, 35, 0);
    build("60000", {"ACC-EQ;ACC;LTP"});
    fold({{0, kLTP, r8(100)}});
    EXPECT_EQ(cur().time, "0905");  // no trade time: the exchange's clock labels it
    EXPECT_EQ(cur().date, "20240307");
}

TEST_F(Accumulation, PricesThatAreNotFiniteNumbersAreDropped) {
    build("60000");
    fold({{0, kBid, r8(99)}, {0, kLTT, str("10:15:23")}, {0, kLTP, r8(100)}});
    for (auto* notAPrice : {+[] { return str("N/A"); }, +[] { return str("nan"); }, +[] { return str("1e999"); },
                            +[] { return r8(std::nan("")); }, +[] { return r8(HUGE_VAL); }}) {
        fold({{0, kLTT, str("10:15:40")}, {0, kLTP, notAPrice()}});
        EXPECT_EQ(cur().ltp, 100);
    }
    fold({{0, kBid, r8(std::nan(""))}, {0, kAsk, r8(-HUGE_VAL)}, {0, kLTT, str("10:15:50")}, {0, kLTP, str("101.5")}});
    EXPECT_EQ(cur().ltp, 101.5);
    EXPECT_EQ(cur().bid, 99);  // a quote that is no number keeps the last one
    EXPECT_EQ(cur().ask, 0);
    build("60000", {"ACC-EQ;ACC;LTP;LTT;VTT;OI;1e300"});
    fold({{0, kLTT, str("10:15:23")}, {0, kLTP, r8(1e300)}});
    EXPECT_EQ(cur().pending, 0);  // the multiplier overflowed
}

TEST_F(Accumulation, ANumberTextNotReadWholeIsDroppedAndSaidOncePerScrip) {
    const testing::WorkingFolder working(folder.path());
    build("60000", {"A;AA;LTP;LTT;VTT;OI;1;BID;ASK;BQ;AQ", "B;BB;LTP;LTT;VTT"});
    fold({{0, kOI, i4(5000)},
          {0, kBid, r8(99.5)},
          {0, kAsk, r8(100.5)},
          {0, kBidQty, i4(10)},
          {0, kAskQty, i4(20)},
          {0, kVolume, i4(1500)},
          {0, kLTT, str("10:15:01")},
          {0, kLTP, r8(100)}});
    console.clear();
    // A price with a thousands separator once read as 24.
    fold({{0, kLTT, str("10:15:02")}, {0, kLTP, str("24,355.05")}});
    EXPECT_EQ(cur().ltp, 100);
    EXPECT_EQ(console.text(), "Unreadable value - AA LTP \"24,355.05\" - 1 so far\n");
    EXPECT_NE(testing::readFile("errorLog.txt").find(" : Unreadable value - AA LTP \"24,355.05\" - 1 so far\n"),
              std::string::npos);
    // A day volume "1,000" once read as 1: a fall, taken as a restart.
    // Every field keeps its last value, and the price of the batch is taken.
    fold({{0, kOI, str("5,100")},
          {0, kBid, str("0x1A")},
          {0, kAsk, str("12abc")},
          {0, kBidQty, str("1e")},
          {0, kAskQty, str("2O")},
          {0, kVolume, str("1,000")},
          {0, kLTT, str("10:15:03")},
          {0, kLTP, str(" 101.25 ")}});
    EXPECT_EQ(cur().ltp, 101.25);
    EXPECT_EQ(cur().volumeToday, 1500);
    EXPECT_EQ(cur().oi, 5000);
    EXPECT_EQ(cur().bid, 99.5);
    EXPECT_EQ(cur().ask, 100.5);
    EXPECT_EQ(cur().bidQty, 10);
    EXPECT_EQ(cur().askQty, 20);
    EXPECT_EQ(console.text(), "Unreadable value - AA LTP \"24,355.05\" - 1 so far\n");
    // Numbers read whole are taken in every form.
    fold({{0, kVolume, str("1e4")}, {0, kBidQty, str(" +15 ")}, {0, kLTT, str("10:15:04")}, {0, kLTP, str("-3")}});
    EXPECT_EQ(cur().volumeToday, 10000);
    EXPECT_EQ(cur().bidQty, 15);
    EXPECT_EQ(cur().ltp, -3);
    // Each scrip is said once, with the count of all so far; control
    // characters and a long text are not shown as sent.
    fold({{1, kVolume, str("12\x1B[2J" + std::string(60, '7'))}});
    EXPECT_EQ(console.text(),
              "Unreadable value - AA LTP \"24,355.05\" - 1 so far\n"
              "Unreadable value - BB VTT \"12?[2J" +
                  std::string(34, '7') + "...\" - 8 so far\n");
    EXPECT_EQ(console.text().find("Day volume restarted"), std::string::npos);
}

TEST_F(Accumulation, EveryFinishedTickWaitsForTheFeederInOrder) {
    build("0");
    for (int tick = 0; tick < 6; ++tick) {
        clock.setTime(10, 20, 0, 100 * tick);
        fold({{0, kVolume, i4(1000 + tick)}, {0, kLTT, str("10:15:23")}, {0, kLTP, r8(10 + tick)}});
    }
    std::vector<double> waiting;
    for (const QuoteBar& record : unwritten()) waiting.push_back(record.ltp);
    EXPECT_EQ(waiting, (std::vector<double>{10, 11, 12, 13}));
    EXPECT_EQ(prev().ltp, 14);
    EXPECT_EQ(prev().pending, 1);
    EXPECT_EQ(cur().ltp, 15);
}

TEST_F(Accumulation, IdsNoScripOwnsAreSkipped) {
    build("60000");
    std::vector<BatchEntry> entries;
    entries.push_back(BatchEntry{-3, i4(1)});
    entries.push_back(BatchEntry{kLTT, str("10:15:23")});
    entries.push_back(BatchEntry{kLTP, r8(4)});
    entries.push_back(BatchEntry{500, r8(4)});
    state->accumulator.accumulateBatch(ValueBatch(std::move(entries)));
    EXPECT_EQ(cur().ltp, 4);
    EXPECT_EQ(state->activity.valuesReceived.load(), 4u);
    EXPECT_EQ(state->activity.ticksCommitted.load(), 1u);
}

}  // namespace
}  // namespace tickora
