#include "config/settings.h"

#include "config/archive_names.h"
#include "base/error_log.h"
#include "base/failure.h"
#include "base/output_file.h"

#include <fstream>

namespace tickora {

Settings readSettings(const SettingsFile& file) {
    const auto switch16 = [&](const char* key) { return static_cast<std::int16_t>(file.readIniInt(key)); };

    Settings settings;
    settings.progId = file.readIniString("RTDServerProgID");
    settings.barPeriod = file.readIniInt("BarPeriod");
    settings.csvFolderPath = file.readIniString("CSVFolderPath");
    settings.archive = file.readIniString("Archive") == "true";
    settings.bellWaitTime = file.readIniInt("BellWaitTime");
    settings.abDbPath = file.readIniString("AbDbPath");
    settings.openTime = file.readIniString("OpenTime");
    settings.closeTime = file.readIniString("CloseTime");
    settings.client = file.readIniString("Client");
    settings.requestRefresh = switch16("RequestRefresh");
    settings.viewRawData = switch16("ViewRawData");
    settings.viewBarData = switch16("ViewBarData");
    settings.viewTicData = switch16("ViewTicData");
    settings.viewNTData = switch16("ViewNTData");
    settings.refreshPeriod = file.readIniInt("RefreshPeriod");
    settings.reconnect = file.readIniString("Reconnect") != "false";
    settings.statusInterval = file.readIniInt("StatusInterval");
    settings.recordPath = file.readIniString("Record");
    if (!file.readIniString("SilentScripGap").empty()) settings.silentScripGap = file.readIniInt("SilentScripGap");
    if (const std::int32_t interval = file.readIniInt("HeartbeatInterval"); interval > 0) {
        settings.heartbeatInterval = interval;
    }

    if (settings.barPeriod != 0 && settings.barPeriod != 1000 && settings.barPeriod != 60000) {
        throw Failure("Bar Period should be 0 or 1000 or 60000 ");
    }
    if (settings.refreshPeriod < 50 || settings.refreshPeriod > 1000) {
        throw Failure("Refresh period should be between 50 and 1000");
    }
    ensureFolder(settings.csvFolderPath);
    settings.csvFilePath = settings.csvFolderPath + "abquotes.csv";
    // The folder must hold the output files: a file, a read-only folder or
    // a device in its place is found here, not at the first cycle. Opening
    // for appending leaves what the file holds; every cycle empties it.
    requireOutputFile(settings.csvFilePath, settings.csvFilePath);
    if (!std::ofstream(settings.csvFilePath, std::ios::app)) throw Failure("Error opening file - " + settings.csvFilePath);
    settings.scrips = readScrips(file);
    settings.scripCount = static_cast<std::int32_t>(settings.scrips.size());
    assignArchivePaths(settings.scrips, settings.csvFolderPath, settings.archive);
    return settings;
}

}  // namespace tickora
