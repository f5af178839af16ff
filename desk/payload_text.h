#pragma once
// The pieces both payloads are made of: numbers in their shortest exact
// text, read back strictly.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tickora::payload {

// The shortest text that reads back to the same double.
void appendNumber(std::string& out, double value);
void appendNumber(std::string& out, std::int64_t value);
void appendNumber(std::string& out, std::uint64_t value);

// The whole text as a number; none for anything else, a NaN or an infinity.
std::optional<double> readDouble(std::string_view text);
template <typename Integer>
std::optional<Integer> readInteger(std::string_view text);

// "seq=<n>"
std::optional<std::uint64_t> readSeq(std::string_view text);

}  // namespace tickora::payload
