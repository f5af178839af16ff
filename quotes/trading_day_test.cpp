#include "quotes/trading_day.h"

#include <gtest/gtest.h>

#include <vector>

namespace tickora {
namespace {

platform::LocalTime at(int year, int month, int day, int hour, int minute, int second) {
    platform::LocalTime time;
    time.calendar.tm_year = year - 1900;
    time.calendar.tm_mon = month - 1;
    time.calendar.tm_mday = day;
    time.calendar.tm_hour = hour;
    time.calendar.tm_min = minute;
    time.calendar.tm_sec = second;
    return time;
}

std::vector<std::string> datesOf(TradingDay& day, const std::vector<std::string>& trades) {
    std::vector<std::string> dates;
    for (const auto& trade : trades) dates.push_back(day.place(trade).date);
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
        {"round the clock, twice; exactly half a day back stays", {"20:00:00", "07:59:59", "19:59:59", "20:00:00", "08:00:00", "07:59:58"},
         {"20261231", "20270101", "20270101", "20270101", "20270101", "20270102"}},
        {"a step back of less than half a day stays on the day", {"15:29:59", "09:15:00", "03:30:00"},
         {"20261231", "20261231", "20261231"}},
    };
    for (const auto& c : cases) {
        TradingDay day(at(2026, 12, 31, 12, 0, 0));
        EXPECT_EQ(datesOf(day, c.trades), c.dates) << c.what;
    }
}

TEST(TradingDay, TheExchangeClockMovesTheDayOnButNeverBack) {
    TradingDay day(at(2026, 12, 22, 15, 0, 0));
    EXPECT_EQ(day.place("15:29:59").date, "20261222");
    day.clockAt(at(2026, 12, 23, 9, 14, 0));  // left on overnight
    EXPECT_EQ(day.date(), "20261223");
    EXPECT_EQ(day.place("09:15:00").date, "20261223");
    // Started after midnight: yesterday's last trade, sent at connection,
    // keeps its day.
    TradingDay early(at(2026, 12, 23, 0, 20, 0));
    EXPECT_EQ(early.place("23:55:00").date, "20261222");
    EXPECT_EQ(early.place("00:20:01").date, "20261223");
    // A replay of another day's trades: a clock behind them changes nothing.
    TradingDay replay(at(2026, 12, 22, 10, 0, 0));
    EXPECT_EQ(replay.place("21:00:00").date, "20261222");
    replay.clockAt(at(2026, 12, 22, 10, 0, 5));
    EXPECT_EQ(replay.place("21:00:01").date, "20261222");
    EXPECT_EQ(replay.place("00:10:00").date, "20261223");
    // One count across days: the next day's first trade is later.
    const std::int64_t next = replay.place("00:10:01").instant;
    EXPECT_GT(next, replay.place("23:59:59").instant);
}

}  // namespace
}  // namespace tickora
