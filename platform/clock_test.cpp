#include "platform/clock.h"

#include <gtest/gtest.h>

#include "tests/support/fixed_clock.h"

namespace tickora {
namespace {

TEST(FormatNow, UsesTheClockInUse) {
    testing::FixedClock clock(2013, 5, 21, 9, 15, 3);
    platform::ScopedClock scoped(clock);
    EXPECT_EQ(platform::formatNow("%Y%m%d"), "20130521");
    EXPECT_EQ(platform::formatNow("%H"), "09");
    EXPECT_EQ(platform::formatNow("%H:%M:%S"), "09:15:03");
    EXPECT_EQ(platform::formatNow("%Y:%m:%d %H:%M:%S"), "2013:05:21 09:15:03");
}

}  // namespace
}  // namespace tickora
