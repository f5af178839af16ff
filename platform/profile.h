#pragma once
// Reading an INI (profile) file's section: its "key=value" lines, in file
// order. Section names match without regard to case; a missing file or
// section gives no lines. The rules for keys and values (case-blind keys,
// blanks and quotes, the 511-character limit) are applied by the caller,
// the same on every platform.

#include <string>
#include <string_view>
#include <vector>

namespace tickora::platform {

// The text without the blanks around it (space, tab, CR, LF), as profile
// files are read.
inline std::string_view trimProfileBlanks(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Windows: GetPrivateProfileSectionA. POSIX: our reader, which reads a
// file that starts with a UTF-16 byte order mark as UTF-16 (as Windows
// does), skips a UTF-8 mark, and gives each line of the section without
// its line end.
std::vector<std::string> readProfileSection(const std::string& section, const std::string& file);

}  // namespace tickora::platform
