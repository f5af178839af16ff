#include "feeder/gaps_file.h"

#include <gtest/gtest.h>

#include "quotes/trade_time.h"
#include "quotes/trading_day.h"
#include "tests/support/temp_folder.h"

namespace tickora {
namespace {

// A gap from `from` on 2026-12-24 to `to` on that day or, with `toNextDay`,
// the day after.
Gap gap(std::int32_t scrip, const char* from, const char* to, GapReason reason, bool toNextDay = false) {
    const std::int64_t day = *tradingInstant("20261224", 0);
    return {scrip, day + secondsOfDay(from), day + (toNextDay ? 24 * 3600 : 0) + secondsOfDay(to), reason};
}

TEST(GapLines, SayTheTickerTheSpanAndTheReason) {
    const struct {
        const char* ticker;
        Gap gap;
        const char* line;
        const char* message;
    } cases[] = {
        {"*", gap(Gap::kWholeFeed, "11:00:04", "11:00:31", GapReason::ServerLost),
         "*,20261224,11:00:04,20261224,11:00:31,server lost\r\n", "Gap - * 11:00:04 to 11:00:31 - server lost"},
        {"*", gap(Gap::kWholeFeed, "09:15:00", "10:02:13", GapReason::NotRunning),
         "*,20261224,09:15:00,20261224,10:02:13,not running\r\n", "Gap - * 09:15:00 to 10:02:13 - not running"},
        {"INFY", gap(1, "10:00:00", "10:05:01", GapReason::Silent),
         "INFY,20261224,10:00:00,20261224,10:05:01,silent\r\n", "Gap - INFY 10:00:00 to 10:05:01 - silent"},
        {"*", gap(Gap::kWholeFeed, "23:59:30", "00:00:12", GapReason::ServerLost, true),
         "*,20261224,23:59:30,20261225,00:00:12,server lost\r\n", "Gap - * 23:59:30 to 00:00:12 - server lost"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gapsFileLine(c.ticker, c.gap), c.line);
        EXPECT_EQ(gapMessage(c.ticker, c.gap), c.message);
    }
}

TEST(GapsFile, IsAppendedToAfterItsHeaderAndCountsTheDaysGaps) {
    testing::TempFolder folder;
    const GapsFile file(folder.file("gaps.csv"));
    EXPECT_EQ(file.countOfDay("20261224"), 0u);
    file.append("*,20261223,15:00:00,20261223,15:01:00,server lost\r\n");
    file.append(
        "A,20261224,10:00:00,20261224,10:05:01,silent\r\n*,20261224,11:00:04,20261224,11:00:31,server lost\r\n");
    EXPECT_EQ(testing::readFile(file.path()),
              "Ticker,FromDate,FromTime,ToDate,ToTime,Reason\r\n"
              "*,20261223,15:00:00,20261223,15:01:00,server lost\r\n"
              "A,20261224,10:00:00,20261224,10:05:01,silent\r\n"
              "*,20261224,11:00:04,20261224,11:00:31,server lost\r\n");
    EXPECT_EQ(file.countOfDay("20261224"), 2u);
    EXPECT_EQ(file.countOfDay("20261223"), 1u);
}

}  // namespace
}  // namespace tickora
