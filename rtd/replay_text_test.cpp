#include "rtd/replay_text.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

#include "tests/support/scripted_rtd_server.h"

namespace tickora {
namespace {

// What the recorder writes, the replay server reads back as the same value:
// the one form both sides share.
// A real reads as strtod reads the whole text, in every form it takes.
TEST(ReplayText, ARealReadsAsStrtodReadsIt) {
    const char* const texts[] = {"22150.5",   " 101.25\t", "+3",      "-0",    "0.30000000000000004",
                                 "1e-300",    "1e400",     "-1e-400", "0x1p3", "inf",
                                 "-Infinity", "nan",       "1e",      "",      "abc",
                                 "1.5x",      ".5",        "5."};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const std::string whole(replay::trimmed(text));
        char* end = nullptr;
        const double expected = std::strtod(whole.c_str(), &end);
        const bool reads = !whole.empty() && *end == '\0';
        double number = 0;
        ASSERT_EQ(replay::parseReal(text, number), reads);
        if (!reads) continue;
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(number));
        } else {
            EXPECT_EQ(number, expected);
            EXPECT_EQ(std::signbit(number), std::signbit(expected));
        }
    }
}

TEST(ReplayText, ARealIsReadUpToTheEndOfItsTextNotToANul) {
    double number = 0;
    for (const std::string_view text : {std::string_view("1\0abc", 5), std::string_view("+1\0", 3)}) {
        EXPECT_FALSE(replay::parseReal(text, number)) << text.substr(0, 2);
    }
}

TEST(ReplayText, EveryValueReadsBackAsWritten) {
    using Type = ReplayValue::Type;
    platform::OwnedVariant yes, currency;
    VARIANT* boolean = yes.put();
    boolean->vt = VT_BOOL;
    boolean->boolVal = VARIANT_TRUE;
    currency.put()->vt = VT_CY;
    const struct {
        platform::OwnedVariant value;
        const char* text;
        Type type;
    } cases[] = {
        {testing::i4(-42), "i4|-42", Type::I4},      {testing::r8(0.1), "r8|0.1", Type::R8},
        {testing::str("A|B"), "str|A|B", Type::Str}, {testing::str("two\nlines"), "strx|74776f0a6c696e6573", Type::Str},
        {testing::null(), "null", Type::Null},       {platform::OwnedVariant(), "empty", Type::Empty},
        {std::move(yes), "bool|true", Type::Bool},   {std::move(currency), "vt|6", Type::Other},
    };
    for (const auto& c : cases) {
        std::string text;
        replay::appendValue(text, c.value.get());
        EXPECT_EQ(text, c.text);
        const auto bar = text.find('|');
        ReplayValue read;
        const auto error =
            replay::parseValue(text.substr(0, bar), bar == std::string::npos ? "" : text.substr(bar + 1), read);
        ASSERT_FALSE(error) << *error;
        EXPECT_EQ(read.type, c.type) << c.text;
    }
    ReplayValue read;
    ASSERT_FALSE(replay::parseValue("r8", "0.1", read));
    EXPECT_EQ(read.real, 0.1);
    ASSERT_FALSE(replay::parseValue("strx", "74776f0a6c696e6573", read));
    EXPECT_EQ(read.text, "two\nlines");
    EXPECT_EQ(replay::parseValue("i4", "1.5", read), "bad i4 value");
    EXPECT_EQ(replay::parseValue("date", "1", read), "unknown type");
}

}  // namespace
}  // namespace tickora
