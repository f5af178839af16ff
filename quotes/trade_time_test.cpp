#include "quotes/trade_time.h"

#include <gtest/gtest.h>

namespace tickora {
namespace {

TEST(RecordLabels, ReadAsSecondsOfTheDayInEveryBarPeriod) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"11:00:04.37", 39604},
        {"110004", 39604},
        {"1100", 39600},
        {"00:00:00.00", 0},
        {"235959", 86399},
        {"24:00:00.00", std::nullopt},
        {"1160", std::nullopt},
        {"11:00:04", std::nullopt},
        {"11:00:04.3", std::nullopt},
        {"11000", std::nullopt},
        {"ab:cd:ef.gh", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [label, expected] : cases) EXPECT_EQ(secondsOfLabel(label), expected) << label;
}

TEST(RecordLabels, SecondsOfTheDayWriteBackAsATradeTime) {
    for (const char* time : {"00:00:00", "09:15:02", "23:59:59"}) EXPECT_EQ(timeOfDay(secondsOfDay(time)), time);
}

}  // namespace
}  // namespace tickora
