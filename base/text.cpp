#include "base/text.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace tickora {

namespace {

// A 128-bit unsigned number in two words: the exact product of a double's
// 53-bit significand and a power of ten up to 10^9, without a compiler's
// own 128-bit type.
struct Wide {
    std::uint64_t high = 0, low = 0;
};

Wide multiply(std::uint64_t significand, std::uint64_t factor) {
    // significand < 2^53, factor < 2^30: the halves' products fit 64 bits.
    const std::uint64_t low = (significand & 0xFFFFFFFFu) * factor;
    const std::uint64_t high = (significand >> 32) * factor;
    Wide product;
    product.low = low + (high << 32);
    product.high = (high >> 32) + (product.low < low ? 1 : 0);
    return product;
}

// The number shifted right by 1 to 127 places.
Wide shiftRight(Wide value, int places) {
    if (places >= 64) return {0, value.high >> (places - 64)};
    return {value.high >> places, (value.low >> places) | (value.high << (64 - places))};
}

Wide shiftLeft(Wide value, int places) {
    if (places >= 64) return {value.low << (places - 64), 0};
    return {(value.high << places) | (value.low >> (64 - places)), value.low << places};
}

Wide subtract(Wide a, Wide b) { return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low}; }

int compare(Wide a, Wide b) {
    if (a.high != b.high) return a.high < b.high ? -1 : 1;
    if (a.low != b.low) return a.low < b.low ? -1 : 1;
    return 0;
}

constexpr std::uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// The significand and the power of two of a normal double: |value| =
// significand * 2^-shift.
struct Binary {
    std::uint64_t significand;
    int shift;
};

// |value| * 10^decimals rounded to a whole number, exactly as the binary
// value decides, a tie to the even neighbour (as printf rounds).
std::uint64_t exactlyRounded(Binary binary, int decimals) {
    const Wide product = multiply(binary.significand, kPowersOfTen[decimals]);
    const std::uint64_t whole = shiftRight(product, binary.shift).low;
    const Wide rest = subtract(product, shiftLeft({0, whole}, binary.shift));
    const int against = compare(rest, shiftLeft({0, 1}, binary.shift - 1));
    return whole + ((against > 0 || (against == 0 && (whole & 1) != 0)) ? 1 : 0);
}

// The same, in doubles where they decide it: the product below 10^7 is off
// by less than 2^-30, so only a fraction that close to a half needs the
// exact product.
std::uint64_t scaledAndRounded(double magnitude, Binary binary, int decimals) {
    const double scaled = magnitude * static_cast<double>(kPowersOfTen[decimals]);
    const auto whole = static_cast<std::uint64_t>(scaled);  // scaled is positive: the floor
    const double fraction = scaled - static_cast<double>(whole);
    if (fraction - 0.5 <= 0x1p-30 && 0.5 - fraction <= 0x1p-30) return exactlyRounded(binary, decimals);
    return whole + (fraction > 0.5 ? 1 : 0);
}

// "00" to "99", two characters each.
constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// 10^(i - 4) at index i.
constexpr double kDecimalPowers[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};

// General notation with 6 significant digits (printf's %g) for the values
// it writes without an exponent, 0.0001 to 999999.5, built from six exactly
// rounded digits; nullptr for every other value.
char* writeFixedGeneral(char* out, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    // Normal doubles from 2^-14 (below 0.0001) to below 2^20 (above a million).
    if (biased < 1023 - 14 || biased >= 1023 + 20) return nullptr;
    const Binary binary{(bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52), 1075 - biased};
    // The decimal exponent: from the binary one (log10(2) ~ 78913 / 2^18),
    // one step up where the value reaches the next power of ten, then
    // corrected by the rounded digits, which must be six (a power below 1
    // is not exact, and 99999.95 rounds up to the next one).
    int exponent = ((biased - 1023) * 78913) >> 18;
    const double magnitude = std::bit_cast<double>(bits & ~(std::uint64_t{1} << 63));
    if (magnitude >= kDecimalPowers[exponent + 5]) ++exponent;
    std::uint64_t digits = 0;
    for (int attempt = 0;; ++attempt) {
        if (exponent < -4 || exponent > 5 || attempt == 3) return nullptr;
        digits = scaledAndRounded(magnitude, binary, 5 - exponent);
        if (digits >= 1000000) {
            ++exponent;
        } else if (digits < 100000) {
            --exponent;
        } else {
            break;
        }
    }
    // Six digits, then room for the fixed-size copies below, which the
    // output's kNumberTextLimit characters take too.
    char text[12] = {};
    const auto six = static_cast<std::uint32_t>(digits);
    std::memcpy(text, kTwoDigits + 2 * (six / 10000), 2);
    std::memcpy(text + 2, kTwoDigits + 2 * (six / 100 % 100), 2);
    std::memcpy(text + 4, kTwoDigits + 2 * (six % 100), 2);
    int decimals = 5 - exponent;
    int length = 6;
    while (decimals > 0 && text[length - 1] == '0') {  // no trailing zeros after the point
        --length;
        --decimals;
    }
    if (bits >> 63) *out++ = '-';
    if (exponent < 0) {
        std::memcpy(out, "0.000", 5);
        out += 1 - exponent;
        std::memcpy(out, text, 6);
        return out + length;
    }
    const int integerDigits = exponent + 1;
    std::memcpy(out, text, 6);
    out += integerDigits;
    if (decimals == 0) return out;
    *out++ = '.';
    std::memcpy(out, text + integerDigits, 6);
    return out + decimals;
}

}  // namespace

char* writeNumber(char* out, double value) {
    if (char* end = writeFixedGeneral(out, value)) return end;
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
