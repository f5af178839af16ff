#include "feeder/status_line.h"

#include <gtest/gtest.h>

namespace tickora {
namespace {

TEST(StatusLineText, SaysWhatFlowedAndWhenTheOutputLastWent) {
    EXPECT_EQ(statusText("10:15:23", 8000, 1000, 3, "10:15:22", 0, false, false),
              "Status 10:15:23 - 8000 values, 1000 ticks, 3 scrips traded, last import 10:15:22, 0 gaps today");
    EXPECT_EQ(statusText("10:15:23", 0, 0, 0, "", 1, true, true),
              "Status 10:15:23 - 0 values, 0 ticks, 0 scrips traded, last NTDirect call none, 1 gaps today, "
              "RTD server reconnecting");
}

}  // namespace
}  // namespace tickora
