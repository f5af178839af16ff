#pragma once
// The text forms of a replay script, which the session recorder writes and
// the replay server reads: blanks, whole and real numbers, and a topic
// value as TYPE|VALUE. TYPE is i4, r8 (the shortest text that reads back
// as the same double), str (the value is the rest of the line, "|"
// included), strx (a text given as the hexadecimal digits of its bytes,
// for texts with line ends), null, empty, bool (true/false) or vt (an
// automation type number: a value of that type holding zero, for the
// types whose value Tickora does not read). Recordings of every earlier
// run read the same.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com.h"

namespace tickora {

struct ReplayValue {
    enum class Type { I4, R8, Str, Null, Empty, Bool, Other };
    Type type = Type::Empty;
    std::uint16_t otherType = 0;  // with Other: the automation type
    std::int32_t integer = 0;
    double real = 0;
    bool boolean = false;
    std::string text;
};

namespace replay {

// Without the blanks (spaces, tabs, a carriage return) at either end.
std::string_view trimmed(std::string_view text);

// A whole number, blanks and a leading "+" allowed; false when the text is
// no number of that type.
template <typename Number>
bool parseWhole(std::string_view text, Number& number) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && !text.empty();
}

// A whole double, as strtod reads it.
bool parseReal(std::string_view text, double& number);

// Texts a script line cannot hold as they are: a line end would cut them
// short.
bool needsHex(std::string_view text);

// Appends the value as TYPE|VALUE.
void appendValue(std::string& out, const VARIANT& value);

// Reads the value of `type` from `text`, the rest of the line after the
// type's "|"; the error's text when it is not one.
std::optional<std::string> parseValue(std::string_view type, std::string_view text, ReplayValue& value);

}  // namespace replay
}  // namespace tickora
