#pragma once
// Reading of INI (profile) files, with the system's results: section and
// key names match without regard to case, blanks around a value are
// dropped, a value is at most 511 characters, and a missing file, section
// or key reads as the empty text (or 0 for an integer).

#include <cstdint>
#include <string>

namespace tickora::platform {

inline constexpr std::size_t kProfileValueLimit = 511;

std::string readProfileString(const std::string& section, const std::string& key, const std::string& file);

// The decimal number at the start of the value; 0 when there is none.
std::int32_t readProfileInt(const std::string& section, const std::string& key, const std::string& file);

}  // namespace tickora::platform
