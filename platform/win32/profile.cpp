#include "platform/profile.h"

#include <windows.h>
#include <cstring>

namespace tickora::platform {

std::vector<std::string> readProfileSection(const std::string& section, const std::string& file) {
    // The section comes as "line\0line\0\0"; a buffer that is too small
    // gives its size less two.
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const DWORD length =
            GetPrivateProfileSectionA(section.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
        if (length + 2 < buffer.size()) {
            std::vector<std::string> lines;
            for (const char* line = buffer.data(); *line; line += std::strlen(line) + 1) lines.emplace_back(line);
            return lines;
        }
        buffer.resize(buffer.size() * 4);
    }
}

}  // namespace tickora::platform
