#include "core/text.h"

#include <charconv>
#include <cmath>

namespace tickora {

namespace {

// Prices mostly have at most two decimals and six digits in all. For them
// the text is quick to build and equal to the general notation: within the
// tolerance below (a tenth of a unit in the sixth significant digit at
// most), rounding to six significant digits gives exactly those digits back.
bool appendShortDecimal(std::string& out, double value) {
    static constexpr double kPowers[] = {1, 10, 100};
    for (int decimals = 0; decimals < 3; ++decimals) {
        const double scaled = value * kPowers[decimals];
        if (!(std::fabs(scaled) < 999999.5)) return false;
        const auto digits = static_cast<long long>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
        // The sixth significant digit of a value just below a power of ten
        // (0.9999993) lies one place further right than the digits' own:
        // the tolerance shrinks with it, so that such values take the
        // general path.
        const double tolerance = std::fabs(scaled) < 1.0 ? 1e-7 : 1e-6;
        if (digits == 0 || std::fabs(scaled - static_cast<double>(digits)) > tolerance) continue;
        char buffer[24];
        char* end = std::to_chars(buffer, buffer + sizeof buffer, digits < 0 ? -digits : digits).ptr;
        if (digits < 0) out.push_back('-');
        const auto length = static_cast<int>(end - buffer);
        if (length <= decimals) {
            out.append("0.");
            out.append(static_cast<std::size_t>(decimals - length), '0');
            out.append(buffer, end);
        } else {
            out.append(buffer, buffer + (length - decimals));
            if (decimals > 0) out.append(".").append(buffer + (length - decimals), end);
        }
        return true;
    }
    return false;
}

}  // namespace

void appendNumber(std::string& out, double value) {
    if (appendShortDecimal(out, value)) return;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    out.append(buffer, result.ptr);
}

void appendNumber(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendNumber(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string formatNumber(double value) {
    std::string out;
    appendNumber(out, value);
    return out;
}

}  // namespace tickora
