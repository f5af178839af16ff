#include "config/settings.h"

#include <fstream>

#include "base/error_log.h"
#include "base/failure.h"
#include "base/output_file.h"
#include "config/archive_names.h"
#include "config/known_settings.h"
#include "config/output_files.h"
#include "config/separate_outputs.h"
#include "platform/paths.h"

namespace tickora {

std::optional<std::chrono::minutes> parseUtcOffset(std::string_view text) {
    if (text.starts_with("UTC") || text.starts_with("GMT")) text.remove_prefix(3);
    if (text.empty()) return std::chrono::minutes(0);
    const auto digit = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    const auto twoDigits = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    if ((text[0] != '+' && text[0] != '-') || !digit(1) || !digit(2)) return std::nullopt;
    int minutes = 0;
    if (text.size() == 6 && text[3] == ':' && digit(4) && digit(5)) {
        minutes = twoDigits(4);
    } else if (text.size() != 3) {
        return std::nullopt;
    }
    const int hours = twoDigits(1);
    if (minutes >= 60 || hours * 60 + minutes > 14 * 60) return std::nullopt;
    return std::chrono::minutes((text[0] == '-' ? -1 : 1) * (hours * 60 + minutes));
}

namespace {

// Record names a folder or a file: a value that ends in a separator, an
// existing folder, or one whose last name has no extension ("rec") is a
// folder; one with an extension ("rec\day.txt") is the file.
std::string recordTarget(const std::string& path) {
    const std::string name = path.substr(platform::folderPart(path).size());
    if (name.find('.') == std::string::npos || platform::isExistingFolder(path)) return platform::asFolder(path);
    return path;
}

}  // namespace

Settings readSettings(const SettingsFile& file) {
    const auto switch16 = [&](const char* key) { return static_cast<std::int16_t>(file.readIniInt(key)); };
    // A misspelt key would silently take its default: said first, before
    // any check it may be the cause of; the run goes on.
    for (const std::string& warning : unknownSettingWarnings(file)) logError(warning);

    Settings settings;
    settings.progId = file.readIniString("RTDServerProgID");
    const std::int32_t barPeriod = file.readIniInt("BarPeriod");
    settings.csvFolderPath = file.readIniFolder("CSVFolderPath");
    settings.archive = file.readIniString("Archive") == "true";
    settings.bellWaitTime = file.readIniInt("BellWaitTime");
    settings.abDbPath = file.readIniPath("AbDbPath");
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
    settings.longStatus = file.readIniInt("Status") == 2;
    settings.recordPath = recordTarget(file.readIniPath("Record"));
    settings.storePath = file.readIniPath("Store");
    settings.settingsDigest = file.digest();
    settings.bellSound = file.folder() + kBellSound;
    if (!file.readIniString("SilentScripGap").empty()) settings.silentScripGap = file.readIniInt("SilentScripGap");
    settings.restoreFromArchives = file.readIniString("RestoreFromArchives") != "false";
    settings.publish = file.readIniString("Publish");
    settings.publishClientId = file.readIniString("PublishClientId");
    settings.publishUser = file.readIniString("PublishUser");
    settings.publishPassword = file.readIniString("PublishPassword");
    settings.allowPlainLogin = file.readIniInt("AllowPlainLogin") == 1;
    const std::string exchangeZone = file.readIniString("ExchangeTimeZone");
    if (const std::int32_t interval = file.readIniInt("HeartbeatInterval"); interval > 0) {
        settings.heartbeatInterval = interval;
    }

    const std::optional<BarPeriod> period = barPeriodOf(barPeriod);
    if (!period) throw Failure("Bar Period should be 0 or 1000 or 60000 ");
    settings.barPeriod = *period;
    if (settings.refreshPeriod < 50 || settings.refreshPeriod > 1000) {
        throw Failure("Refresh period should be between 50 and 1000");
    }
    if (!exchangeZone.empty()) {
        settings.exchangeUtcOffset = parseUtcOffset(exchangeZone);
        if (!settings.exchangeUtcOffset) throw Failure("ExchangeTimeZone should be a UTC offset such as +05:30");
    }
    ensureFolder(settings.csvFolderPath);
    settings.csvFilePath = settings.csvFolderPath + kQuotesFileName;
    // The folder must hold the output files: a file, a read-only folder or
    // a device in its place is found here, not at the first cycle. Opening
    // for appending leaves what the file holds; every cycle empties it.
    requireOutputFile(settings.csvFilePath, settings.csvFilePath);
    if (!std::ofstream(settings.csvFilePath, std::ios::app))
        throw Failure("Error opening file - " + settings.csvFilePath);
    settings.scrips = readScrips(file);
    settings.scripCount = static_cast<std::int32_t>(settings.scrips.size());
    assignArchivePaths(settings.scrips, settings.csvFolderPath, settings.archive);
    requireSeparateOutputs(settings, file.folder() + kErrorLogName);
    return settings;
}

}  // namespace tickora
