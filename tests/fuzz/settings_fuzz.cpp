// The settings file and the scrip definitions, from any bytes. The output
// folder check is left out: it creates folders.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "base/failure.h"
#include "config/archive_names.h"
#include "config/scrip_info.h"
#include "config/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("tickora-fuzz-" + std::to_string(::getpid()) + ".ini")).string();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const tickora::SettingsFile settings(path);
    try {
        for (const char* key :
             {"RTDServerProgID", "BarPeriod", "CSVFolderPath", "Archive", "RefreshPeriod", "Scrip1"}) {
            if (settings.readIniString(key).size() > tickora::kSettingValueLimit) __builtin_trap();
            settings.readIniInt(key);
        }
        auto scrips = tickora::readScrips(settings);
        for (const auto& scrip : scrips) {
            if (scrip.ticker.size() > tickora::kSettingValueLimit) __builtin_trap();
        }
        // Whatever the ticker, its archive stays a plain file in the folder.
        tickora::assignArchivePaths(scrips, "out/", true);
        for (const auto& scrip : scrips) {
            const std::string name = scrip.archivePath.substr(4);
            if (name.find_first_of("/\\:*?\"<>|") != std::string::npos || name.find('\0') != std::string::npos) {
                __builtin_trap();
            }
        }
    } catch (const tickora::Failure&) {}
    return 0;
}
