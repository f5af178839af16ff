#include "quotes/value_conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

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

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view withoutBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

template <typename Number>
ValueNumber<Number> number(Number value) {
    return {Holds::Number, value};
}
template <typename Number>
ValueNumber<Number> unreadable() {
    return {Holds::Unreadable, Number{}};
}

// A text's number, read whole; the text is without blanks around it.
ValueNumber<double> realOfText(std::string_view text) {
    if (std::none_of(text.begin(), text.end(), isDigit)) return {};
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars takes a sign of its own, "inf" and "nan": a number starts
    // with a digit or its point.
    if (text.empty() || !(isDigit(text.front()) || text.front() == '.')) return unreadable<double>();
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return unreadable<double>();
    return number(negative ? -value : value);
}

ValueNumber<std::int64_t> wholeOfText(std::string_view text) {
    // Digits alone read exactly, beyond a double's 53 bits.
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (!digits.empty() && isDigit(digits.front()) && error == std::errc() && end == digits.data() + digits.size()) {
        constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        if (magnitude <= most)
            return number(negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude));
        if (negative && magnitude == most + 1) return number(std::numeric_limits<std::int64_t>::min());
        return unreadable<std::int64_t>();
    }
    // Any other decimal form (1e3, 1500.00, 12.75) is taken as a double is.
    const ValueNumber<double> real = realOfText(text);
    if (real.holds != Holds::Number) return {real.holds, 0};
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (!(real.number >= -limit && real.number < limit)) return unreadable<std::int64_t>();
    return number(static_cast<std::int64_t>(real.number));
}

// A text's characters after its first NUL other than NULs: a text ends
// at its first NUL, and servers pad their texts with NULs, but a number
// followed by a NUL and more is not all of the text.
bool holdsMoreAfterItsNul(BSTR text) {
    const OLECHAR* const begin = text;
    const OLECHAR* const end = begin + SysStringLen(text);
    const OLECHAR* const nul = std::find(begin, end, OLECHAR{0});
    return std::any_of(nul, end, [](OLECHAR c) { return c != 0; });
}

// The text of a text value, read by `read` without its blanks around it.
// Number texts are short ASCII: those are read where they lie.
template <typename Read>
auto readText(const VARIANT& value, Read read) {
    char ascii[40];
    const std::optional<std::size_t> length = shortAsciiText(value, ascii, sizeof ascii);
    auto number = length ? read(withoutBlanks(std::string_view(ascii, *length))) : read(withoutBlanks(toText(value)));
    if (number.holds == Holds::Number && holdsMoreAfterItsNul(value.bstrVal)) number = {Holds::Unreadable, {}};
    return number;
}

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

ValueNumber<std::int64_t> readWhole(const VARIANT& value) {
    switch (value.vt) {
        case VT_I4: return number<std::int64_t>(value.lVal);
        case VT_R8: return number(truncateToInt64(value.dblVal));
        case VT_BSTR: return readText(value, wholeOfText);
        default: return {};
    }
}

ValueNumber<double> readReal(const VARIANT& value) {
    switch (value.vt) {
        case VT_I4: return number<double>(value.lVal);
        case VT_R8: return number(value.dblVal);
        case VT_BSTR: return readText(value, realOfText);
        default: return {};
    }
}

std::int64_t toInt64(const VARIANT& value) { return readWhole(value).number; }
double toDouble(const VARIANT& value) { return readReal(value).number; }

std::optional<double> toPrice(const VARIANT& value) {
    const ValueNumber<double> price = readReal(value);
    if (price.holds != Holds::Number || !std::isfinite(price.number)) return std::nullopt;
    return price.number;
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
