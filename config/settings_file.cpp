#include "config/settings_file.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "base/failure.h"
#include "base/text.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace tickora {
namespace {

// A value in matching single or double quotes is read without them, as
// Windows' profile functions read it.
std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::string absoluteFolderOf(const std::string& file) {
    const std::string folder = platform::folderPart(platform::nativeSeparators(file));
    return platform::isAbsolutePath(folder) ? folder : platform::workingFolder() + folder;
}

// FNV-1a, 64 bits: a digest to compare by, not a protection.
class Digest {
public:
    void add(std::string_view text) {
        for (const char c : text) hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    std::string hex() const {
        std::string text(16, '0');
        for (int i = 0; i < 16; ++i) text[15 - i] = "0123456789abcdef"[(hash_ >> (4 * i)) & 0xF];
        return text;
    }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

}  // namespace

SettingsFile::SettingsFile(const std::string& path, const std::string& section) : folder_(absoluteFolderOf(path)) {
    Digest digest;
    for (const std::string& line : platform::readProfileSection(section, path)) {
        const std::string_view text(line);
        const auto equals = text.find('=');
        const bool setting = !text.starts_with(';') && equals != std::string_view::npos;
        const std::string_view spelled = setting ? platform::trimProfileBlanks(text.substr(0, equals)) : "";
        std::string key = lowerCaseAscii(spelled);
        // A fast hash of a password would let whoever reads the digest try
        // passwords against it: password lines are left out.
        if (!key.ends_with("password")) {
            digest.add(line);
            digest.add("\n");
        }
        if (!setting) continue;
        std::string value(unquoted(platform::trimProfileBlanks(text.substr(equals + 1))));
        if (value.size() > kSettingValueLimit) value.resize(kSettingValueLimit);
        if (values_.emplace(std::move(key), std::move(value)).second) keys_.emplace_back(spelled);
    }
    digest_ = digest.hex();
}

std::string SettingsFile::readIniString(const std::string& key) const {
    const auto found = values_.find(lowerCaseAscii(key));
    if (found == values_.end()) return {};
    // A NUL would silently cut a path or a name where the text is used.
    if (found->second.find('\0') != std::string::npos) throw Failure(key + " holds a NUL character");
    return found->second;
}

std::int32_t SettingsFile::readIniInt(const std::string& key) const {
    const auto found = values_.find(lowerCaseAscii(key));
    if (found == values_.end()) return 0;
    const std::string& value = found->second;
    std::size_t at = 0;
    bool negative = false;
    if (at < value.size() && (value[at] == '-' || value[at] == '+')) negative = value[at++] == '-';
    std::int64_t number = 0;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
        number =
            std::min<std::int64_t>(number * 10 + (value[at] - '0'), std::numeric_limits<std::int32_t>::max() + 1LL);
    }
    if (negative) number = -number;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::string SettingsFile::readIniPath(const std::string& key) const {
    std::string path = platform::nativeSeparators(readIniString(key));
    if (path.empty() || platform::isAbsolutePath(path)) return path;
    return folder_ + path;
}

std::string SettingsFile::readIniFolder(const std::string& key) const { return platform::asFolder(readIniPath(key)); }

std::string findSettingsFile() {
    const std::string working = platform::workingFolder();
    // A working folder that cannot be named is still the working folder.
    const std::string here = working.empty() ? std::string(kSettingsFile) : working + kSettingsFileName;
    if (platform::isExistingFile(platform::nativeSeparators(here))) return here;
    const std::string program = platform::programFolder();
    if (!program.empty() && platform::isExistingFile(program + kSettingsFileName)) return program + kSettingsFileName;
    return here;
}

std::string requireSettingsFile() {
    const std::string found = findSettingsFile();
    if (platform::isExistingFile(platform::nativeSeparators(found))) return found;
    const std::string working = platform::workingFolder();
    const std::string program = platform::programFolder();
    std::string folders = working.empty() ? "the working folder" : working;
    if (!program.empty() && program != working) folders += " and " + program;
    throw Failure("No settings file - looked for " + std::string(kSettingsFileName) + " in " + folders);
}

}  // namespace tickora
