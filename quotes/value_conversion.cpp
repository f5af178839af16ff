#include "quotes/value_conversion.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/text.h"
#include "platform/automation.h"

namespace tickora {
namespace {

std::int64_t truncateToInt64(double value) {
    if (std::isnan(value)) return 0;
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (value >= limit) return std::numeric_limits<std::int64_t>::max();
    if (value < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::int64_t parseInt64(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE) return 0;
    return value;
}

std::optional<double> readDouble(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE) return std::nullopt;
    return value;
}

double parseDouble(const std::string& text) { return readDouble(text).value_or(0.0); }

// C0 controls and DEL, and the C1 controls as UTF-8 encodes them, which
// terminals also obey.
void appendShowable(std::string& out, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1) {
            out += '?';
            if (c1) ++i;
        } else {
            out += text[i];
        }
    }
}

}  // namespace

std::string toText(const VARIANT& value) {
    switch (value.vt) {
        case VT_I4: return std::to_string(value.lVal);
        case VT_R8: return formatNumber(value.dblVal);
        case VT_BSTR: return platform::narrowOf(value.bstrVal);
        default: return {};
    }
}

std::int64_t toInt64(const VARIANT& value) {
    switch (value.vt) {
        case VT_I4: return value.lVal;
        case VT_R8: return truncateToInt64(value.dblVal);
        case VT_BSTR: return parseInt64(toText(value));
        default: return 0;
    }
}

double toDouble(const VARIANT& value) {
    switch (value.vt) {
        case VT_I4: return value.lVal;
        case VT_R8: return value.dblVal;
        case VT_BSTR: return parseDouble(toText(value));
        default: return 0.0;
    }
}

std::optional<double> toPrice(const VARIANT& value) {
    std::optional<double> price;
    switch (value.vt) {
        case VT_I4: return value.lVal;
        case VT_R8: price = value.dblVal; break;
        case VT_BSTR: price = readDouble(toText(value)); break;
        default: return std::nullopt;
    }
    if (price && !std::isfinite(*price)) return std::nullopt;
    return price;
}

std::optional<std::size_t> shortAsciiText(const VARIANT& value, char* into, std::size_t capacity) {
    if (value.vt != VT_BSTR) return std::nullopt;
    const BSTR text = value.bstrVal;
    const std::size_t length = SysStringLen(text);
    std::size_t count = 0;
    for (; count < length && text[count] != 0; ++count) {
        if (count == capacity || static_cast<std::uint32_t>(text[count]) >= 0x80) return std::nullopt;
        into[count] = static_cast<char>(text[count]);
    }
    return count;
}

void appendPrintedValue(std::string& out, const VARIANT& value) {
    switch (value.vt) {
        case VT_I4: appendNumber(out, static_cast<std::int64_t>(value.lVal)); break;
        case VT_R8: appendNumber(out, value.dblVal); break;
        case VT_BSTR: appendShowable(out, toText(value)); break;
        default: break;
    }
}

}  // namespace tickora
