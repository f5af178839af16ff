#pragma once
// Reading an INI (profile) file's section: its "key=value" lines, in file
// order. Section names match without regard to case; a missing file or
// section gives no lines. The rules for keys and values (case-blind keys,
// blanks and quotes, the 511-character limit) are applied by the caller,
// the same on every platform.

#include <string>
#include <vector>

namespace tickora::platform {

// Windows: GetPrivateProfileSectionA. POSIX: our reader, which reads a
// file that starts with a UTF-16 byte order mark as UTF-16 (as Windows
// does), skips a UTF-8 mark, and gives each line of the section without
// its line end.
std::vector<std::string> readProfileSection(const std::string& section, const std::string& file);

}  // namespace tickora::platform
