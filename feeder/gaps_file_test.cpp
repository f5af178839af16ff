#include "feeder/gaps_file.h"

#include "quotes/trade_time.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace tickora {
namespace {

Gap gap(std::int32_t scrip, const char* from, const char* to, GapReason reason) {
    return {scrip, secondsOfDay(from), secondsOfDay(to), reason};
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
        {"INFY", gap(1, "10:00:00", "10:05:01", GapReason::Silent), "INFY,20261224,10:00:00,20261224,10:05:01,silent\r\n",
         "Gap - INFY 10:00:00 to 10:05:01 - silent"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gapsFileLine(c.ticker, "20261224", c.gap), c.line);
        EXPECT_EQ(gapMessage(c.ticker, c.gap), c.message);
    }
}

TEST(GapsFile, IsAppendedToAfterItsHeaderAndCountsTheDaysGaps) {
    testing::TempFolder folder;
    const GapsFile file(folder.file("gaps.csv"));
    EXPECT_EQ(file.countOfDay("20261224"), 0u);
    file.append("*,20261223,15:00:00,20261223,15:01:00,server lost\r\n");
    file.append("A,20261224,10:00:00,20261224,10:05:01,silent\r\n*,20261224,11:00:04,20261224,11:00:31,server lost\r\n");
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
