#include "rtd/replay_text.h"

#include <cstdlib>

#include "base/exact_number.h"
#include "base/text.h"
#include "platform/automation.h"

namespace tickora::replay {
namespace {

void appendHex(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 0xF];
    }
}

}  // namespace

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

bool parseReal(std::string_view text, double& number) {
    text = trimmed(text);
    // The plain decimal forms a recording writes read without a copy; both
    // readers round correctly, so they agree wherever this one succeeds.
    // The rest (a leading "+", hexadecimal, a number out of range) is
    // strtod's.
    const auto plain = std::from_chars(text.data(), text.data() + text.size(), number);
    if (plain.ec == std::errc() && plain.ptr == text.data() + text.size() && !text.empty()) return true;
    const std::string digits(text);
    char* end = nullptr;
    number = std::strtod(digits.c_str(), &end);
    // A NUL in the line ends strtod's text, not the value's.
    return !digits.empty() && end == digits.c_str() + digits.size();
}

bool needsHex(std::string_view text) {
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

void appendValue(std::string& out, const VARIANT& value) {
    switch (value.vt) {
        case VT_I4:
            out += "i4|";
            appendNumber(out, static_cast<std::int64_t>(value.lVal));
            break;
        case VT_R8:
            out += "r8|";
            appendExact(out, value.dblVal);
            break;
        case VT_BSTR: {
            const std::string text = platform::narrowOf(value.bstrVal);
            if (needsHex(text)) {
                out += "strx|";
                appendHex(out, text);
            } else {
                out += "str|";
                out += text;
            }
            break;
        }
        case VT_EMPTY: out += "empty"; break;
        case VT_NULL: out += "null"; break;
        case VT_BOOL: out += value.boolVal ? "bool|true" : "bool|false"; break;
        // Tickora reads no other type's value: its type is what counts.
        // Arrays and references, whose zero is no value, go as empty.
        default:
            if (!platform::zeroIsAValueOf(value.vt)) {
                out += "empty";
                break;
            }
            out += "vt|";
            appendNumber(out, static_cast<std::int64_t>(value.vt));
            break;
    }
}

std::optional<std::string> parseValue(std::string_view type, std::string_view text, ReplayValue& value) {
    using Type = ReplayValue::Type;
    if (type == "str") {
        value.type = Type::Str;
        value.text = std::string(text);
    } else if (type == "i4") {
        value.type = Type::I4;
        if (!parseWhole(text, value.integer)) return "bad i4 value";
    } else if (type == "r8") {
        value.type = Type::R8;
        if (!parseReal(text, value.real)) return "bad r8 value";
    } else if (type == "strx") {
        value.type = Type::Str;
        const std::string_view digits = trimmed(text);
        if (digits.size() % 2 != 0) return "bad strx value";
        for (std::size_t at = 0; at < digits.size(); at += 2) {
            unsigned byte = 0;
            const auto result = std::from_chars(digits.data() + at, digits.data() + at + 2, byte, 16);
            if (result.ec != std::errc() || result.ptr != digits.data() + at + 2) return "bad strx value";
            value.text += static_cast<char>(byte);
        }
    } else if (type == "vt") {
        value.type = Type::Other;
        if (!parseWhole(text, value.otherType) || !platform::zeroIsAValueOf(value.otherType)) return "bad vt value";
    } else if (type == "bool") {
        value.type = Type::Bool;
        const auto word = trimmed(text);
        if (word != "true" && word != "false") return "bad bool value";
        value.boolean = word == "true";
    } else if (type == "null") {
        value.type = Type::Null;
    } else if (type == "empty") {
        value.type = Type::Empty;
    } else {
        return "unknown type";
    }
    return std::nullopt;
}

}  // namespace tickora::replay
