#include "quotes/short_text.h"

#include <gtest/gtest.h>

namespace tickora {
namespace {

// A time label is cut and extended in place: what does not fit is left
// out rather than written past the text's room.
TEST(ShortText, EditsStayWithinItsRoom) {
    struct Case {
        const char* start;
        std::size_t at, count;  // erased
        const char* appended;
        const char* expected;
    };
    const Case cases[] = {
        {"10:15:23", 2, 1, "", "1015:23"},
        {"1015:23", 4, ShortText<15>::capacity(), "", "1015"},
        {"10:15:23", 8, 1, ".47", "10:15:23.47"},  // nothing to erase at the end
        {"10:15:23", 20, 3, "", "10:15:23"},
        {"10:15:23.47", 0, 0, "123456", "10:15:23.471234"},  // full at 15
        {"0123456789abcdefXYZ", 0, 0, "", "0123456789abcde"},  // kept: the first 15
    };
    for (const Case& c : cases) {
        TimeText text = c.start;
        text.erase(c.at, c.count);
        for (const char* p = c.appended; *p; ++p) text += *p;
        EXPECT_EQ(text, c.expected) << c.start;
        EXPECT_EQ(text.size(), std::string_view(c.expected).size()) << c.start;
    }
}

TEST(ShortText, ComparesAsItsText) {
    const DateText day = "20261224";
    EXPECT_EQ(day, std::string("20261224"));
    EXPECT_NE(day, DateText("2026122"));
    EXPECT_LT(DateText("20261224"), DateText("20261225"));
    EXPECT_TRUE(DateText().empty());
    EXPECT_EQ(day.str() + "!", "20261224!");
}

}  // namespace
}  // namespace tickora
