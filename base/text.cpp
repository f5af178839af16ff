#include "base/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tickora {

namespace {

// The digits of a whole number with the point `decimals` places from the
// right ("0.05" for 5 and 2), after a minus sign when `negative`.
char* writeWithPoint(char* out, bool negative, long long digits, int decimals) {
    char buffer[24];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, digits).ptr;
    if (negative) *out++ = '-';
    const auto length = static_cast<int>(end - buffer);
    if (length <= decimals) {
        *out++ = '0';
        *out++ = '.';
        for (int zero = length; zero < decimals; ++zero) *out++ = '0';
        return std::copy(buffer, end, out);
    }
    out = std::copy(buffer, buffer + (length - decimals), out);
    if (decimals == 0) return out;
    *out++ = '.';
    return std::copy(buffer + (length - decimals), end, out);
}

// Values from 1 up to a million with more than six significant digits
// (12345.67, or prices in a thousandth): rounded to six, as the general notation
// rounds them. Within the tolerance of a half the binary value decides, and
// such values take the general path, as do those that round up to a
// million.
char* writeRoundedDecimal(char* out, double value) {
    static constexpr double kScales[] = {1, 10, 100, 1000, 10000, 100000};
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1 && magnitude < 999999.5)) return nullptr;
    int integerDigits = 1;
    for (double power = 10; magnitude >= power; power *= 10) ++integerDigits;
    int decimals = 6 - integerDigits;
    const double scaled = magnitude * kScales[decimals];
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) <= 1e-6) return nullptr;
    auto digits = static_cast<long long>(whole) + (fraction > 0.5 ? 1 : 0);
    if (digits >= 1000000) return nullptr;
    while (decimals > 0 && digits % 10 == 0) {  // no trailing zeros after the point
        digits /= 10;
        --decimals;
    }
    return writeWithPoint(out, value < 0, digits, decimals);
}

// Prices mostly have at most two decimals and six digits in all. For them
// the text is quick to build and equal to the general notation: within the
// tolerance below (a tenth of a unit in the sixth significant digit at
// most), rounding to six significant digits gives exactly those digits back.
char* writeShortDecimal(char* out, double value) {
    static constexpr double kPowers[] = {1, 10, 100};
    for (int decimals = 0; decimals < 3; ++decimals) {
        const double scaled = value * kPowers[decimals];
        if (!(std::fabs(scaled) < 999999.5)) return nullptr;
        const auto digits = static_cast<long long>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
        // The sixth significant digit of a value just below a power of ten
        // (0.9999993) lies one place further right than the digits' own:
        // the tolerance shrinks with it, so that such values take the
        // general path.
        const double tolerance = std::fabs(scaled) < 1.0 ? 1e-7 : 1e-6;
        if (digits == 0 || std::fabs(scaled - static_cast<double>(digits)) > tolerance) continue;
        return writeWithPoint(out, digits < 0, digits < 0 ? -digits : digits, decimals);
    }
    return writeRoundedDecimal(out, value);
}

}  // namespace

char* writeNumber(char* out, double value) {
    if (char* end = writeShortDecimal(out, value)) return end;
    return std::to_chars(out, out + kNumberTextLimit, value, std::chars_format::general, 6).ptr;
}

char* writeNumber(char* out, std::int64_t value) { return std::to_chars(out, out + kNumberTextLimit, value).ptr; }

void appendNumber(std::string& out, double value) {
    char buffer[kNumberTextLimit];
    out.append(buffer, writeNumber(buffer, value));
}

void appendNumber(std::string& out, std::int64_t value) {
    char buffer[kNumberTextLimit];
    out.append(buffer, writeNumber(buffer, value));
}

void appendNumber(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string lowerCaseAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string formatNumber(double value) {
    std::string out;
    appendNumber(out, value);
    return out;
}

}  // namespace tickora
