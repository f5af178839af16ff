#include "quotes/trading_day.h"

#include <gtest/gtest.h>
#include <vector>

#include "tests/support/fixed_clock.h"

namespace tickora {
namespace {

using testing::localTime;

std::vector<std::string> datesOf(TradingDay& day, const std::vector<std::string>& trades) {
    std::vector<std::string> dates;
    for (const auto& trade : trades) dates.push_back(day.place(trade).date.str());
    return dates;
}

TEST(TradingDay, TradeTimesThatJumpBackMoreThanHalfADayStartTheNextDay) {
    const struct {
        const char* what;
        std::vector<std::string> trades;
        std::vector<std::string> dates;
    } cases[] = {
        {"an evening session past midnight, a late trade of the day before among the first of the next",
         {"23:59:58", "00:00:03", "23:59:59", "00:00:04"},
         {"20261231", "20270101", "20261231", "20270101"}},
        {"round the clock, twice; exactly half a day back stays",
         {"20:00:00", "07:59:59", "19:59:59", "20:00:00", "08:00:00", "07:59:58"},
         {"20261231", "20270101", "20270101", "20270101", "20270101", "20270102"}},
        {"a step back of less than half a day stays on the day",
         {"15:29:59", "09:15:00", "03:30:00"},
         {"20261231", "20261231", "20261231"}},
    };
    for (const auto& c : cases) {
        TradingDay day(localTime(2026, 12, 31, 23, 59, 0));
        EXPECT_EQ(datesOf(day, c.trades), c.dates) << c.what;
    }
}

TEST(TradingDay, TheExchangeClockPlacesTheFirstTradeAndMovesTheDayOnAfterASilence) {
    TradingDay day(localTime(2026, 12, 22, 15, 0, 0));
    EXPECT_EQ(day.place("15:29:59").date, "20261222");
    day.clockAt(localTime(2026, 12, 23, 9, 14, 0));  // left on overnight
    EXPECT_EQ(day.date(), "20261223");
    EXPECT_EQ(day.place("09:15:00").date, "20261223");
    // Started after midnight: yesterday's last trade, sent at connection,
    // keeps its day.
    TradingDay early(localTime(2026, 12, 23, 0, 20, 0));
    EXPECT_EQ(early.place("23:55:00").date, "20261222");
    EXPECT_EQ(early.place("00:20:01").date, "20261223");
    // A replay in the evening of a day's trades: a clock far ahead of them
    // keeps them on its day, even after half a day.
    TradingDay replay(localTime(2026, 12, 22, 23, 15, 0));
    EXPECT_EQ(replay.place("09:15:00").date, "20261222");
    replay.clockAt(localTime(2026, 12, 22, 23, 15, 5));
    EXPECT_EQ(replay.place("09:15:01").date, "20261222");
    EXPECT_EQ(replay.place("21:00:00").date, "20261222");
    EXPECT_EQ(replay.date(), "20261222");
    EXPECT_EQ(replay.place("00:10:00").date, "20261223");
    // One count across days: the next day's first trade is later.
    const std::int64_t next = replay.place("00:10:01").instant;
    EXPECT_GT(next, replay.place("23:59:59").instant);
}

// A trade is placed at most 6 hours ahead of the clock and less than 18
// hours behind it, whatever the hour the program starts at.
TEST(TradingDay, TheFirstTradeIsPlacedNearTheClockAndRatherBehindIt) {
    const struct {
        int hour, minute;
        const char* trade;
        const char* date;
    } cases[] = {
        {23, 15, "11:00:00", "20261222"},  // an old trade, sent at connection
        {23, 59, "00:00:03", "20261223"},  // the exchange's clock a little ahead
        {0, 0, "23:59:58", "20261221"},  // a late trade of the day before
        {9, 0, "15:00:00", "20261222"},  // ahead of the clock, within 6 hours
        {9, 0, "15:00:01", "20261221"},  // further ahead: yesterday's
        {15, 0, "21:00:01", "20261221"},
    };
    for (const auto& c : cases) {
        TradingDay day(localTime(2026, 12, 22, c.hour, c.minute, 0));
        EXPECT_EQ(day.place(c.trade).date, c.date) << c.hour << ":" << c.minute << " " << c.trade;
    }
}

}  // namespace
}  // namespace tickora
