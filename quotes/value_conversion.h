#pragma once
// Reading a topic value (a VARIANT as the server delivered it): 32-bit
// integers, doubles and texts are understood; everything else reads as 0
// or empty text. No conversion fails.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/com.h"

namespace tickora {

std::int64_t toInt64(const VARIANT& value);
double toDouble(const VARIANT& value);
std::string toText(const VARIANT& value);

// A price that can be traded at: the number of an integer, a finite double,
// or a text that reads as a finite number. Nothing for an empty text, a
// text without a number, NaN, infinity or any other type.
std::optional<double> toPrice(const VARIANT& value);

// The characters of a text value up to its first NUL, copied into `into`
// when they are at most `capacity` ASCII characters, which every code page
// reads alike: their count. Nothing for any other value or text.
std::optional<std::size_t> shortAsciiText(const VARIANT& value, char* into, std::size_t capacity);

// Appends the value as the console shows it (nothing for other types).
// Control characters in a text are shown as "?": server text never drives
// the terminal.
void appendPrintedValue(std::string& out, const VARIANT& value);

}  // namespace tickora
