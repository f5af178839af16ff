#include "platform/profile.h"

#include "platform/text_conversion.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <iterator>
#include <string_view>

namespace tickora::platform {
namespace {

std::string_view trimBlanks(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

// Settings files are written for Windows, where ".\" names the working
// folder; here the separator is "/".
std::string nativePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The file as narrow text. Windows reads a file that starts with a UTF-16
// byte order mark as UTF-16; a UTF-8 mark is skipped.
std::optional<std::string> readText(const std::string& file) {
    std::ifstream in(nativePath(file), std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool littleEndian = text.starts_with("\xFF\xFE");
    if (littleEndian || text.starts_with("\xFE\xFF")) {
        OleString wide;
        for (std::size_t at = 2; at + 1 < text.size(); at += 2) {
            const auto first = static_cast<unsigned char>(text[at]);
            const auto second = static_cast<unsigned char>(text[at + 1]);
            wide.push_back(static_cast<OLECHAR>(littleEndian ? first | second << 8 : second | first << 8));
        }
        return toNarrow(wide.data(), wide.size());
    }
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

// A value in matching single or double quotes is read without them.
std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::optional<std::string> findValue(const std::string& section, const std::string& key, const std::string& file) {
    const std::optional<std::string> content = readText(file);
    if (!content) return std::nullopt;
    std::string_view rest(*content);
    bool inSection = false;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view text = trimBlanks(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (text.empty() || text.front() == ';') continue;
        if (text.front() == '[') {
            const auto close = text.find(']');
            const auto name = trimBlanks(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            inSection = equalsIgnoringCase(name, section);
            continue;
        }
        if (!inSection) continue;
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        if (equalsIgnoringCase(trimBlanks(text.substr(0, equals)), key)) {
            return std::string(unquoted(trimBlanks(text.substr(equals + 1))));
        }
    }
    return std::nullopt;
}

}  // namespace

std::string readProfileString(const std::string& section, const std::string& key, const std::string& file) {
    std::string value = findValue(section, key, file).value_or(std::string());
    if (value.size() > kProfileValueLimit) value.resize(kProfileValueLimit);
    return value;
}

std::int32_t readProfileInt(const std::string& section, const std::string& key, const std::string& file) {
    const std::string value = readProfileString(section, key, file);
    std::size_t at = 0;
    bool negative = false;
    if (at < value.size() && (value[at] == '-' || value[at] == '+')) negative = value[at++] == '-';
    // Too many digits saturate instead of overflowing.
    std::int64_t number = 0;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
        number = std::min<std::int64_t>(number * 10 + (value[at] - '0'), std::numeric_limits<std::int32_t>::max() + 1LL);
    }
    if (negative) number = -number;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace tickora::platform
