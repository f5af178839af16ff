#pragma once
// Numbers in the shortest text that reads back to the very same value: the
// form of the texts other programs read back (desk payloads, recordings).

#include <charconv>
#include <cstdint>
#include <string>

namespace tickora {

template <typename Number>
void appendExact(std::string& out, Number value) {
    char text[32];  // the longest double, or a 64-bit integer, fits
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

}  // namespace tickora
