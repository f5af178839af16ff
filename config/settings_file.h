#pragma once
// The settings file and its one section, read once: keys match without
// regard to case (the first of a key counts), blanks around a value are
// dropped, a value in matching single or double quotes is read without
// them, and a value is at most 511 characters. A missing file, section or
// key reads as the empty text (or 0 for an integer). A relative path in
// it is taken from the file's own folder, whatever the working folder.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tickora {

inline constexpr const char* kSettingsFileName = "Tickora.ini";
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
    // A path setting: empty when absent; a backslash separates folders on
    // every platform, and a relative path is taken from folder().
    std::string readIniPath(const std::string& key) const;
    // A folder setting: as readIniPath, ending in a separator whether or not
    // the value does ("out" is the folder "out"); empty when absent.
    std::string readIniFolder(const std::string& key) const;

    // A digest of the section's lines (16 hexadecimal digits), which tells
    // runs of the same settings apart from others without keeping a value
    // (a password) in the clear.
    const std::string& digest() const { return digest_; }

    // The file's folder, ending in a separator; absolute unless the
    // working folder cannot be named.
    const std::string& folder() const { return folder_; }

    // The section's keys in file order, each once, spelled as its first
    // line spells it.
    const std::vector<std::string>& keys() const { return keys_; }

private:
    std::map<std::string, std::string> values_;  // by lower-case key
    std::vector<std::string> keys_;
    std::string folder_;
    std::string digest_;
};

// The settings file of a run: Tickora.ini in the working folder when there
// is one, so that a program started in a folder with its own settings
// keeps them; otherwise the one beside the program, which a double-click,
// a shortcut or a scheduled task started elsewhere finds. With neither,
// the working folder's, which reads as empty.
std::string findSettingsFile();

// The settings file of a run, as findSettingsFile finds it; with neither,
// raises "No settings file - looked for Tickora.ini in <working folder>
// and <program folder>" (one folder when they are one).
std::string requireSettingsFile();

}  // namespace tickora
