#include "desk/payload_text.h"

#include <charconv>
#include <cmath>

#include "base/exact_number.h"

namespace tickora::payload {

void appendNumber(std::string& out, double value) { appendExact(out, value); }
void appendNumber(std::string& out, std::int64_t value) { appendExact(out, value); }
void appendNumber(std::string& out, std::uint64_t value) { appendExact(out, value); }

std::optional<double> readDouble(std::string_view text) {
    // from_chars takes neither a '+' nor blanks, and text no longer than a
    // double's shortest form ever is keeps the work bounded.
    if (text.empty() || text.size() > 32) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

template <typename Integer>
std::optional<Integer> readInteger(std::string_view text) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    Integer value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

template std::optional<std::int32_t> readInteger<std::int32_t>(std::string_view);
template std::optional<std::int64_t> readInteger<std::int64_t>(std::string_view);
template std::optional<std::uint64_t> readInteger<std::uint64_t>(std::string_view);

std::optional<std::uint64_t> readSeq(std::string_view text) {
    if (!text.starts_with("seq=")) return std::nullopt;
    return readInteger<std::uint64_t>(text.substr(4));
}

}  // namespace tickora::payload
