#include "feeder/status_line.h"

#include <gtest/gtest.h>

namespace tickora {
namespace {

TEST(StatusLineText, SaysWhatFlowedInTheIntervalAndWhenTheOutputLastWent) {
    EXPECT_EQ(statusText("10:15:23", 8000, 1000, 3, 10, "10:15:22", 0, "last import ", false),
              "Status 10:15:23 - 8000 values, 1000 ticks, 3 scrips traded in the last 10 s, last import 10:15:22, "
              "0 gaps today");
    EXPECT_EQ(statusText("10:15:23", 0, 0, 0, 1, "", 1, "last NTDirect call ", true),
              "Status 10:15:23 - 0 values, 0 ticks, 0 scrips traded in the last 1 s, last NTDirect call none, "
              "1 gaps today, "
              "RTD server reconnecting");
    EXPECT_EQ(statusText("10:15:23", 5, 2, 1, 60, "10:15:20", 0, "last write ", false),
              "Status 10:15:23 - 5 values, 2 ticks, 1 scrips traded in the last 60 s, last write 10:15:20, "
              "0 gaps today");
}

}  // namespace
}  // namespace tickora
