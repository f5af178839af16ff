#include "quotes/value_conversion.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "tests/support/scripted_rtd_server.h"

namespace tickora {
namespace {

using testing::i4;
using testing::r8;
using testing::str;

platform::OwnedVariant ofType(VARTYPE type) {
    platform::OwnedVariant value;
    value.get().vt = type;
    if (type == VT_BOOL) value.get().boolVal = VARIANT_TRUE;
    return value;
}

TEST(ValueConversion, Table) {
    struct Case {
        platform::OwnedVariant value;
        const char* text;
        std::int64_t integer;
        double real;
    };
    Case cases[] = {
        {i4(-5), "-5", -5, -5.0},
        {i4(42), "42", 42, 42.0},
        {r8(1234.5678), "1234.57", 1234, 1234.5678},
        {r8(-2.7), "-2.7", -2, -2.7},
        {r8(99.9), "99.9", 99, 99.9},
        {str(" 42abc"), " 42abc", 42, 42.0},
        {str("12.75"), "12.75", 12, 12.75},
        {str(""), "", 0, 0.0},
        {str("N/A"), "N/A", 0, 0.0},
        {str("9223372036854775807"), "9223372036854775807", 9223372036854775807LL, 9223372036854775807.0},
        {str("9223372036854775808"), "9223372036854775808", 0, 9223372036854775808.0},
        {str("1e999"), "1e999", 1, 0.0},
        {ofType(VT_EMPTY), "", 0, 0.0},
        {ofType(VT_NULL), "", 0, 0.0},
        {ofType(VT_BOOL), "", 0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toText(c.value.get()), c.text);
        EXPECT_EQ(toInt64(c.value.get()), c.integer) << c.text;
        EXPECT_DOUBLE_EQ(toDouble(c.value.get()), c.real) << c.text;
    }
}

TEST(ValueConversion, NullTextReadsAsEmpty) {
    platform::OwnedVariant value;
    value.get().vt = VT_BSTR;
    value.get().bstrVal = nullptr;
    EXPECT_EQ(toText(value.get()), "");
    EXPECT_EQ(toInt64(value.get()), 0);
    EXPECT_EQ(toDouble(value.get()), 0.0);
}

TEST(ValueConversion, TextStopsAtItsFirstNul) {
    const OLECHAR characters[] = {u'1', u'2', 0, u'3'};
    platform::OwnedVariant value;
    value.get().vt = VT_BSTR;
    value.get().bstrVal = SysAllocStringLen(characters, 4);
    EXPECT_EQ(toText(value.get()), "12");
}

TEST(ValueConversion, ShortAsciiTextIsCopiedUpToItsFirstNul) {
    const struct {
        std::u16string characters;
        std::optional<std::string> copied;
    } cases[] = {
        {u"10:15:23", "10:15:23"},
        {std::u16string(u"9:15:02\0tail", 12), "9:15:02"},
        {u"", ""},
        {u"10:15:23 ", std::nullopt},  // beyond the room given
        {u"10:15:2\u00e9", std::nullopt},  // a character a code page may read otherwise
    };
    for (const auto& c : cases) {
        platform::OwnedVariant value;
        value.get().vt = VT_BSTR;
        value.get().bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(c.characters.data()),
                                                static_cast<UINT>(c.characters.size()));
        char room[8];
        const std::optional<std::size_t> length = shortAsciiText(value.get(), room, sizeof room);
        ASSERT_EQ(length.has_value(), c.copied.has_value());
        if (length) {
            EXPECT_EQ(std::string(room, *length), *c.copied);
        }
    }
    platform::OwnedVariant nullText;
    nullText.get().vt = VT_BSTR;
    nullText.get().bstrVal = nullptr;
    char room[8];
    EXPECT_EQ(shortAsciiText(nullText.get(), room, sizeof room), std::optional<std::size_t>(0));
    EXPECT_EQ(shortAsciiText(i4(101500).get(), room, sizeof room), std::nullopt);
}

TEST(ValueConversion, OutOfRangeDoublesDoNotOverflow) {
    EXPECT_EQ(toInt64(r8(1e300).get()), INT64_MAX);
    EXPECT_EQ(toInt64(r8(-1e300).get()), INT64_MIN);
}

TEST(ValueConversion, OnlyFiniteNumbersArePrices) {
    EXPECT_EQ(toPrice(i4(-5).get()), -5.0);
    EXPECT_EQ(toPrice(r8(101.25).get()), 101.25);
    EXPECT_EQ(toPrice(str(" 42abc").get()), 42.0);
    EXPECT_EQ(toPrice(str("0").get()), 0.0);
    for (auto* notAPrice :
         {+[] { return str("N/A"); }, +[] { return str(""); }, +[] { return str("nan"); }, +[] { return str("-inf"); },
          +[] { return str("1e999"); }, +[] { return r8(std::nan("")); }, +[] { return r8(-HUGE_VAL); },
          +[] { return ofType(VT_EMPTY); }, +[] { return ofType(VT_BOOL); }}) {
        const auto value = notAPrice();
        EXPECT_FALSE(toPrice(value.get())) << toText(value.get());
    }
}

TEST(PrintedValue, ControlCharactersInTextsNeverReachTheTerminal) {
    std::string printed;
    appendPrintedValue(printed, str("a\x1B[2Jb\r\n\x7F\xC2\x9B"
                                    "c\xC3\xA9")
                                    .get());
    EXPECT_EQ(printed, "a?[2Jb????c\xC3\xA9");
}

TEST(PrintedValue, NarrowTextAndNothingForOtherTypes) {
    std::string printed;
    appendPrintedValue(printed, i4(10).get());
    appendPrintedValue(printed, r8(5.25).get());
    appendPrintedValue(printed, str("caf\xC3\xA9").get());
    appendPrintedValue(printed, ofType(VT_EMPTY).get());
    EXPECT_EQ(printed, "105.25caf\xC3\xA9");
}

}  // namespace
}  // namespace tickora
