#include "platform/sound.h"

#include <windows.h>
#include <mmsystem.h>

#include "platform/text_conversion.h"

namespace tickora::platform {

void playSoundAsync(const std::string& file) {
    PlaySoundW(toOleString(file).c_str(), nullptr, SND_FILENAME | SND_ASYNC);
}

}  // namespace tickora::platform
