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
        {str(" 42abc"), " 42abc", 0, 0.0},
        {str("12.75"), "12.75", 12, 12.75},
        {str(""), "", 0, 0.0},
        {str("N/A"), "N/A", 0, 0.0},
        {str("9223372036854775807"), "9223372036854775807", 9223372036854775807LL, 9223372036854775807.0},
        {str("9223372036854775808"), "9223372036854775808", 0, 9223372036854775808.0},
        {str("1e999"), "1e999", 0, 0.0},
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

// A text is a number only when all of it is one; a text with a digit that
// is anything else is unreadable, never the number it starts with.
TEST(ValueConversion, TextsAreReadWhole) {
    constexpr Holds N = Holds::Number, none = Holds::None, bad = Holds::Unreadable;
    const struct {
        const char* text;
        Holds wholeHolds;
        std::int64_t whole;
        Holds realHolds;
        double real;
    } cases[] = {
        {" 101.25 ", N, 101, N, 101.25},
        {"\t-3\r\n", N, -3, N, -3.0},
        {"+7", N, 7, N, 7.0},
        {"1e3", N, 1000, N, 1000.0},
        {"1E+3", N, 1000, N, 1000.0},
        {"1000", N, 1000, N, 1000.0},
        {"1500.00", N, 1500, N, 1500.0},
        {"-0.5", N, 0, N, -0.5},
        {".5", N, 0, N, 0.5},
        {"5.", N, 5, N, 5.0},
        {"007", N, 7, N, 7.0},
        {"-9223372036854775808", N, INT64_MIN, N, -9223372036854775808.0},
        {"9223372036854775807", N, INT64_MAX, N, 9223372036854775807.0},
        {"9223372036854775808", bad, 0, N, 9223372036854775808.0},
        {"1e19", bad, 0, N, 1e19},
        {"24,355.05", bad, 0, bad, 0.0},
        {"1,000", bad, 0, bad, 0.0},
        {"0x1A", bad, 0, bad, 0.0},
        {"12abc", bad, 0, bad, 0.0},
        {"12 34", bad, 0, bad, 0.0},
        {"1e", bad, 0, bad, 0.0},
        {"e5", bad, 0, bad, 0.0},
        {"+-5", bad, 0, bad, 0.0},
        {"--5", bad, 0, bad, 0.0},
        {"- 5", bad, 0, bad, 0.0},
        {"1e999", bad, 0, bad, 0.0},
        {"1e-400", bad, 0, bad, 0.0},
        {"\xEF\xBC\x91"
         "5",
         bad, 0, bad, 0.0},  // a full-width digit before an ASCII one
        {"", none, 0, none, 0.0},
        {"   ", none, 0, none, 0.0},
        {"N/A", none, 0, none, 0.0},
        {"-", none, 0, none, 0.0},
        {"inf", none, 0, none, 0.0},
        {"nan", none, 0, none, 0.0},
    };
    for (const auto& c : cases) {
        const auto value = str(c.text);
        const ValueNumber<std::int64_t> whole = readWhole(value.get());
        const ValueNumber<double> real = readReal(value.get());
        EXPECT_EQ(whole.holds, c.wholeHolds) << c.text;
        EXPECT_EQ(whole.number, c.whole) << c.text;
        EXPECT_EQ(real.holds, c.realHolds) << c.text;
        EXPECT_EQ(real.number, c.real) << c.text;
    }
    // A text longer than a number's usual form is read whole all the same.
    const std::string longNumber = std::string(60, '0') + "42";
    EXPECT_EQ(readWhole(str(longNumber).get()).number, 42);
    EXPECT_EQ(readReal(str(longNumber + "x").get()).holds, bad);
}

// Servers pad texts with NULs; a number followed by a NUL and more is not
// the whole text.
TEST(ValueConversion, ANumberTextIsWholeUpToItsPaddingNuls) {
    const struct {
        std::u16string characters;
        Holds holds;
    } cases[] = {
        {std::u16string(u"1000") + u'\0' + u'\0', Holds::Number},
        {std::u16string(u"1000") + u'\0' + u'5', Holds::Unreadable},
        {std::u16string(u"N/A") + u'\0' + u'5', Holds::None},
        {std::u16string(u"1000") + u'\0' + std::u16string(60, u'5'), Holds::Unreadable},  // beyond a short text
    };
    for (const auto& c : cases) {
        platform::OwnedVariant value;
        value.get().vt = VT_BSTR;
        value.get().bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(c.characters.data()),
                                                static_cast<UINT>(c.characters.size()));
        EXPECT_EQ(readWhole(value.get()).holds, c.holds) << c.characters.size();
        EXPECT_EQ(readReal(value.get()).holds, c.holds) << c.characters.size();
    }
}

TEST(ValueConversion, NumbersAndOtherTypesNeedNoReading) {
    EXPECT_EQ(readWhole(i4(-5).get()).holds, Holds::Number);
    EXPECT_EQ(readWhole(r8(-2.7).get()).number, -2);
    const ValueNumber<double> nan = readReal(r8(std::nan("")).get());
    EXPECT_EQ(nan.holds, Holds::Number);  // a double is the server's own: its price steps judge it
    EXPECT_TRUE(std::isnan(nan.number));
    EXPECT_EQ(readWhole(ofType(VT_BOOL).get()).holds, Holds::None);
    EXPECT_EQ(readReal(ofType(VT_EMPTY).get()).holds, Holds::None);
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
        {u"10:15:23", "10:15:23"},        {std::u16string(u"9:15:02\0tail", 12), "9:15:02"}, {u"", ""},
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
    EXPECT_EQ(toPrice(str(" 42 ").get()), 42.0);
    EXPECT_EQ(toPrice(str("0").get()), 0.0);
    for (auto* notAPrice :
         {+[] { return str("N/A"); }, +[] { return str(""); }, +[] { return str("nan"); }, +[] { return str("-inf"); },
          +[] { return str(" 42abc"); }, +[] { return str("24,355.05"); }, +[] { return str("1e999"); },
          +[] { return r8(std::nan("")); }, +[] { return r8(-HUGE_VAL); }, +[] { return ofType(VT_EMPTY); },
          +[] { return ofType(VT_BOOL); }}) {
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
