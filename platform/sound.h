#pragma once
// Plays a sound file without waiting for it; a missing file, player or
// sound device goes unnoticed.

#include <string>

namespace tickora::platform {

void playSoundAsync(const std::string& file);

}  // namespace tickora::platform
