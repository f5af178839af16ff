#pragma once
// The keys of the section that the program reads, so that a misspelt key
// is said at start-up instead of silently taking its default.

#include <string>
#include <string_view>
#include <vector>

namespace tickora {

class SettingsFile;

// Every key read from the section, as the documentation spells it:
// Tickora's own and Tickora.Remote's (which reads the same file). The
// scrip definitions Scrip1, Scrip2, ... are known besides.
const std::vector<std::string_view>& knownSettingKeys();

// True for a key that some reader takes (without regard to case).
bool isKnownSettingKey(std::string_view key);

// One line per key of the file that no reader takes, in file order:
// "Unknown setting - <key>", followed by " (<known key>?)" when a known
// key is spelt nearly alike.
std::vector<std::string> unknownSettingWarnings(const SettingsFile& file);

}  // namespace tickora
