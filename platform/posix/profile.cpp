#include "platform/profile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/paths.h"
#include "platform/text_conversion.h"

namespace tickora::platform {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The file as narrow text. Windows reads a file that starts with a UTF-16
// byte order mark as UTF-16; a UTF-8 mark is skipped.
std::optional<std::string> readText(const std::string& file) {
    std::ifstream in(nativeSeparators(file), std::ios::binary);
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

}  // namespace

std::vector<std::string> readProfileSection(const std::string& section, const std::string& file) {
    std::vector<std::string> lines;
    const std::optional<std::string> content = readText(file);
    if (!content) return lines;
    std::string_view rest(*content);
    bool inSection = false;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view text = trimProfileBlanks(line);
        if (text.starts_with('[')) {
            const auto close = text.find(']');
            inSection = equalsIgnoringCase(
                trimProfileBlanks(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)),
                section);
        } else if (inSection && !text.empty()) {
            lines.emplace_back(text);
        }
    }
    return lines;
}

}  // namespace tickora::platform
