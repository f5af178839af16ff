#include "base/text.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace tickora {
namespace {

std::string printfGeneral(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

TEST(TextFormat, NumbersAsTheProgramWritesThem) {
    const std::pair<double, const char*> doubles[] = {
        {1234.5678, "1234.57"}, {0.5, "0.5"},          {100, "100"},         {12345.67, "12345.7"},  {0, "0"},
        {22150.55, "22150.5"},  {48000.05, "48000.1"}, {99999.96, "100000"}, {-123456.7, "-123457"}, {1e6, "1e+06"},
        {-2.5, "-2.5"},         {987.6543, "987.654"}, {1234.5, "1234.5"},
    };
    for (const auto& [value, expected] : doubles) EXPECT_EQ(formatNumber(value), expected);
}

// The cases where six significant digits are hard to get right: halves
// that only the exact binary value decides (1234.125 is a true tie, rounded
// to even; 22150.55 lies below its half, 48000.05 above), the seventh digit
// carrying into a new power of ten, the ends of the range written without an
// exponent, and what lies beyond it.
TEST(TextFormat, RoundingAndRangeEdges) {
    const std::pair<double, const char*> doubles[] = {
        {1234.125, "1234.12"},
        {1234.375, "1234.38"},
        {-1234.125, "-1234.12"},
        {0.5, "0.5"},
        {123456.5, "123456"},
        {123457.5, "123458"},
        {22150.55, "22150.5"},
        {22150.65, "22150.7"},
        {48000.05, "48000.1"},
        {11234.55, "11234.5"},
        {999999.4, "999999"},
        {999999.5, "1e+06"},
        {99999.95, "99999.9"},
        {99999.951, "100000"},
        {9.9999949, "9.99999"},
        {9.999995, "10"},
        {0.0001, "0.0001"},
        {-0.000123455, "-0.000123455"},
        {0.0000999999, "9.99999e-05"},
        {0.00009999995, "0.0001"},
        {0.00001, "1e-05"},
        {-0.05, "-0.05"},
        {1e6, "1e+06"},
        {-12345678.9, "-1.23457e+07"},
        {1.7976931348623157e308, "1.79769e+308"},
        {5e-324, "4.94066e-324"},
        {0.0, "0"},
        {-0.0, "-0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "-nan"},
    };
    for (const auto& [value, expected] : doubles) EXPECT_EQ(formatNumber(value), expected) << value;
}

// Prices of seven digits and more, with a half in the last place, at every
// magnitude the short form reaches: printf's text decides each one.
TEST(TextFormat, HalvesAtEveryScaleMatchPrintf) {
    std::mt19937_64 random(11);
    std::uniform_int_distribution<long long> sevenDigits(100000, 999999);
    std::vector<double> values;
    for (int scale = -10; scale <= 1; ++scale) {
        for (int i = 0; i < 20000; ++i) {
            const double value = (static_cast<double>(sevenDigits(random)) * 10 + 5) * std::pow(10.0, scale);
            values.push_back(value);
            values.push_back(-value);
            values.push_back(std::nextafter(value, 0.0));
            values.push_back(std::nextafter(value, 2 * value));
        }
    }
    for (double value : values) ASSERT_EQ(formatNumber(value), printfGeneral(value)) << value;
}

TEST(TextFormat, DoublesMatchPrintfGeneralNotation) {
    std::mt19937_64 random(7);
    std::vector<double> values = {0.0,     -0.0,   0.05,     0.01,     0.1,      1,       10,
                                  999999,  1e6,    999999.5, 1234.55,  12345.67, -1234.5, 0.0001,
                                  0.00001, 1e-300, 1e300,    123456.7, 99999.99, 0.005,   2.675};
    std::uniform_int_distribution<long long> cents(-200000000, 200000000);
    std::uniform_real_distribution<double> any(-1e7, 1e7);
    std::uniform_int_distribution<long long> indexCents(100000, 99999999);  // 1,000.00 to 999,999.99
    for (int i = 0; i < 200000; ++i) {
        values.push_back(static_cast<double>(indexCents(random)) / 100);
        values.push_back(static_cast<double>(indexCents(random)) / 10000);
        values.push_back(static_cast<double>(cents(random)) / 100);
        values.push_back(static_cast<double>(cents(random)) / 1000);
        values.push_back(any(random));
        values.push_back(any(random) / 1e9);
    }
    for (double value : values) ASSERT_EQ(formatNumber(value), printfGeneral(value)) << value;
}

TEST(TextFormat, DoublesAroundEveryPowerOfTenMatchPrintf) {
    // Just below 1, 0.1 and 0.01 the short path once rounded too early
    // (0.9999993 came out as 1).
    std::vector<double> values;
    for (int exponent = -6; exponent <= 7; ++exponent) {
        const double power = std::pow(10.0, exponent);
        for (double step : {1e-9, 1e-8, 1e-7, 3e-7, 5e-7, 7e-7, 1e-6, 4e-6, 5e-6, 6e-6, 1e-5, 1e-3}) {
            for (double sign : {1.0, -1.0}) {
                values.push_back(sign * power * (1 - step));
                values.push_back(sign * power * (1 + step));
            }
        }
        values.push_back(power);
        values.push_back(std::nextafter(power, 0.0));
        values.push_back(std::nextafter(power, 2 * power));
        values.push_back(power * 0.9999995);
        values.push_back(power * 0.99999949);
        values.push_back(power * 0.99999951);
    }
    for (double value : values) EXPECT_EQ(formatNumber(value), printfGeneral(value)) << value;
    EXPECT_EQ(formatNumber(0.9999993), "0.999999");
}

TEST(TextFormat, PiecesInOrder) {
    std::string out = "x";
    AppendTo(out) << "a" << 1.5 << std::int16_t{-3} << 7u;
    EXPECT_EQ(out, "xa1.5-37");
    EXPECT_EQ(std::string(Text() << std::int64_t{5000000000} << "," << -7 << "," << 4294967295u),
              "5000000000,-7,4294967295");
}

}  // namespace
}  // namespace tickora
