#include "store/stored_record.h"

#include <gtest/gtest.h>

namespace tickora::store {
namespace {

TEST(StoredTime, EveryLabelIsTheMillisecondsOfTheExchangesClock) {
    constexpr std::int64_t kDay = 1798070400000;  // 2026-12-24 00:00
    const struct {
        const char* date;
        const char* label;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"20261224", "10:15:23.47", kDay + (10 * 3600 + 15 * 60 + 23) * 1000 + 470},
        {"20261224", "00:00:00.00", kDay},
        {"20261224", "23:59:59.99", kDay + 86399990},
        {"20261224", "101523", kDay + (10 * 3600 + 15 * 60 + 23) * 1000},
        {"20261224", "1015", kDay + (10 * 3600 + 15 * 60) * 1000},
        {"19700101", "0000", 0},
        {"20261224", "10:15", std::nullopt},
        {"20261224", "25:00:00.00", std::nullopt},
        {"2026122", "1015", std::nullopt},
        {"20261332", "1015", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(storedTime(c.date, c.label), c.expected) << c.date << " " << c.label;
}

}  // namespace
}  // namespace tickora::store
