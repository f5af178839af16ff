#pragma once
// Reading a topic value (a VARIANT as the server delivered it): 32-bit
// integers, doubles and texts are understood; everything else reads as no
// number or empty text.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/com.h"

namespace tickora {

// What a value holds as a number. A text holds one only when all of it,
// blanks around it aside, is a plain decimal number: an optional sign,
// digits with an optional decimal point, an optional exponent (" 101.25 ",
// "-3", "1e3"). A text with a digit that is anything else is unreadable:
// thousands separators ("24,355.05"), hexadecimal ("0x1A"), trailing
// characters ("12abc"), a number out of range. A text without a digit
// (empty, "N/A", "nan") holds none, as a value of another type does.
enum class Holds : std::uint8_t { Number, None, Unreadable };

template <typename Number>
struct ValueNumber {
    Holds holds = Holds::None;
    Number number{};  // with Holds::Number only; zero otherwise
};

// An integer; a double truncated toward zero (at the 64-bit limits beyond
// them, NaN as 0); a text's number truncated toward zero, unreadable when
// it lies outside the 64-bit range.
ValueNumber<std::int64_t> readWhole(const VARIANT& value);
// An integer, a double as it is (NaN and infinities included), a text's
// number (always finite).
ValueNumber<double> readReal(const VARIANT& value);

// readWhole's and readReal's number; 0 when the value holds none or is
// unreadable.
std::int64_t toInt64(const VARIANT& value);
double toDouble(const VARIANT& value);
std::string toText(const VARIANT& value);

// A price that can be traded at: the number of an integer, a finite double,
// or a text that reads whole as a number. Nothing for an empty text, a
// text without a number or not wholly one, NaN, infinity or any other type.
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
