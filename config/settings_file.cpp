#include "config/settings_file.h"

#include "platform/profile.h"

namespace tickora {

std::string SettingsFile::readIniString(const std::string& key) const {
    return platform::readProfileString(kSettingsSection, key, path_);
}

std::int32_t SettingsFile::readIniInt(const std::string& key) const {
    return platform::readProfileInt(kSettingsSection, key, path_);
}

}  // namespace tickora
