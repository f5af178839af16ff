#include "platform/sound.h"

#include "platform/text_conversion.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

namespace tickora::platform {

void playSoundAsync(const std::string& file) {
    PlaySoundW(toOleString(file).c_str(), nullptr, SND_FILENAME | SND_ASYNC);
}

}  // namespace tickora::platform
