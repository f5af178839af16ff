#include "config/settings_file.h"

#include "core/failure.h"
#include "platform/profile.h"

namespace tickora {

std::string SettingsFile::readIniString(const std::string& key) const {
    std::string value = platform::readProfileString(kSettingsSection, key, path_);
    // A NUL would silently cut a path or a name where the text is used.
    if (value.find('\0') != std::string::npos) throw Failure(key + " holds a NUL character");
    return value;
}

std::int32_t SettingsFile::readIniInt(const std::string& key) const {
    return platform::readProfileInt(kSettingsSection, key, path_);
}

}  // namespace tickora
