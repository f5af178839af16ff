#pragma once
// The settings file and its one section.

#include <cstdint>
#include <string>

namespace tickora {

inline constexpr const char* kSettingsFile = ".\\Tickora.ini";
inline constexpr const char* kSettingsSection = "Tickora";

class SettingsFile {
public:
    explicit SettingsFile(std::string path = kSettingsFile) : path_(std::move(path)) {}

    // The value text (at most 511 characters), or empty when the key is
    // missing or empty; raises "<key> holds a NUL character" for a value
    // with a NUL byte in it.
    std::string readIniString(const std::string& key) const;
    // The decimal number at the start of the value; 0 when there is none.
    std::int32_t readIniInt(const std::string& key) const;

private:
    std::string path_;
};

}  // namespace tickora
