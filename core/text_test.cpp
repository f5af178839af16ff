#include "core/text.h"

#include <gtest/gtest.h>

#include <cstdio>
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
        {1234.5678, "1234.57"}, {0.5, "0.5"}, {100, "100"}, {12345.67, "12345.7"}, {0, "0"},
        {1e6, "1e+06"},         {-2.5, "-2.5"}, {987.6543, "987.654"}, {1234.5, "1234.5"},
    };
    for (const auto& [value, expected] : doubles) EXPECT_EQ(formatNumber(value), expected);
}

TEST(TextFormat, DoublesMatchPrintfGeneralNotation) {
    std::mt19937_64 random(7);
    std::vector<double> values = {0.0, -0.0, 0.05, 0.01, 0.1, 1, 10, 999999, 1e6, 999999.5, 1234.55, 12345.67,
                                  -1234.5, 0.0001, 0.00001, 1e-300, 1e300, 123456.7, 99999.99, 0.005, 2.675};
    std::uniform_int_distribution<long long> cents(-200000000, 200000000);
    std::uniform_real_distribution<double> any(-1e7, 1e7);
    for (int i = 0; i < 200000; ++i) {
        values.push_back(static_cast<double>(cents(random)) / 100);
        values.push_back(static_cast<double>(cents(random)) / 1000);
        values.push_back(any(random));
        values.push_back(any(random) / 1e9);
    }
    for (double value : values) ASSERT_EQ(formatNumber(value), printfGeneral(value)) << value;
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
