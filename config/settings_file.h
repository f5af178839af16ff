#pragma once
// The settings file and its one section, read once: keys match without
// regard to case (the first of a key counts), blanks around a value are
// dropped, a value in matching single or double quotes is read without
// them, and a value is at most 511 characters. A missing file, section or
// key reads as the empty text (or 0 for an integer).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace tickora {

inline constexpr const char* kSettingsFile = ".\\Tickora.ini";
inline constexpr const char* kSettingsSection = "Tickora";
inline constexpr std::size_t kSettingValueLimit = 511;

class SettingsFile {
public:
    explicit SettingsFile(const std::string& path = kSettingsFile, const std::string& section = kSettingsSection);

    // The value text, or empty when the key is missing or empty; raises
    // "<key> holds a NUL character" for a value with a NUL byte in it.
    std::string readIniString(const std::string& key) const;
    // The decimal number at the start of the value (an optional sign, then
    // digits; too many digits saturate); 0 when there is none.
    std::int32_t readIniInt(const std::string& key) const;

private:
    std::map<std::string, std::string> values_;  // by lower-case key
};

}  // namespace tickora
