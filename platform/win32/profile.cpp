#include "platform/profile.h"

#include <windows.h>

namespace tickora::platform {

std::string readProfileString(const std::string& section, const std::string& key, const std::string& file) {
    char buffer[kProfileValueLimit + 1] = {};
    GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer, sizeof buffer, file.c_str());
    return buffer;
}

std::int32_t readProfileInt(const std::string& section, const std::string& key, const std::string& file) {
    return static_cast<std::int32_t>(GetPrivateProfileIntA(section.c_str(), key.c_str(), 0, file.c_str()));
}

}  // namespace tickora::platform
