#pragma once
// The settings of a run, read once from the settings file.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/bar_period.h"
#include "config/scrip_info.h"
#include "config/settings_file.h"

namespace tickora {

// The bell's sound, beside the settings file.
inline constexpr const char* kBellSound = "NotifyBell.wav";

// Excel's minimum and default heartbeat interval.
inline constexpr std::int32_t kDefaultHeartbeatInterval = 15000;
// Five minutes without a trade while the rest of the feed trades: rare for
// a traded instrument, so worth a line, and seldom said of a quiet one.
inline constexpr std::int32_t kDefaultSilentScripGap = 300;

struct Settings {
    std::string progId;
    BarPeriod barPeriod = BarPeriod::Tick;
    std::int32_t bellWaitTime = 0;
    std::string csvFolderPath;
    std::string csvFilePath;
    bool archive = false;
    std::string client;
    // The exact values that choose an output: "NT" for NTDirect.dll,
    // "Files" for the files alone; any other means the charting application.
    bool ntDirectClient() const { return client == "NT"; }
    bool filesOnlyClient() const { return client == "Files"; }
    std::string abDbPath;
    std::string openTime;
    std::string closeTime;
    std::int32_t refreshPeriod = 0;
    std::int16_t requestRefresh = 0;
    std::int16_t viewRawData = 0;
    std::int16_t viewBarData = 0;
    std::int16_t viewTicData = 0;
    std::int16_t viewNTData = 0;
    // Healing: a lost RTD server (or charting application) is made again,
    // unless the key Reconnect is "false".
    bool reconnect = true;
    // Milliseconds without a notification after which the RTD server is
    // asked whether it is still there.
    std::int32_t heartbeatInterval = kDefaultHeartbeatInterval;
    // Seconds between the status lines that show the feed is alive; 0 or
    // less (or no key) shows none.
    std::int32_t statusInterval = 0;
    // The long form of the status line (Status=2) rather than the short one
    // that fits an 80-column console.
    bool longStatus = false;
    // Seconds a scrip may stay silent while the rest of the feed trades
    // before its hole is recorded as a gap; 0 or less: not watched.
    std::int32_t silentScripGap = kDefaultSilentScripGap;
    // Where every refresh received is recorded as a replay script (a
    // folder or a file name; the day goes into the file's name); empty:
    // no recording.
    std::string recordPath;
    // The tick store's database file (Store); empty: no store.
    std::string storePath;
    // SettingsFile::digest(), which the store's sessions keep.
    std::string settingsDigest;
    std::string bellSound;  // derived: the sound file beside the settings file
    // The exchange's time zone as a fixed offset from UTC (ExchangeTimeZone,
    // "+05:30"), for a PC that runs in another zone; none: the local time
    // is the exchange's.
    std::optional<std::chrono::minutes> exchangeUtcOffset;
    // At start-up, today's records that the archives hold are imported into
    // the charting database again, unless the key RestoreFromArchives is
    // "false".
    bool restoreFromArchives = true;
    // The desk feed: the broker that every record is published to (Publish,
    // a broker URL; empty: none), and the client id, user and password the
    // publisher uses there.
    std::string publish;
    std::string publishClientId;
    std::string publishUser;
    std::string publishPassword;
    // A user and password may go unencrypted to a broker on another machine
    // only when AllowPlainLogin is 1.
    bool allowPlainLogin = false;
    std::vector<ScripInfo> scrips;
    std::int32_t scripCount = 0;
};

// A UTC offset as ExchangeTimeZone takes it: "+HH:MM", "-HH:MM", "+HH",
// optionally after "UTC" or "GMT", or "UTC" / "GMT" alone; at most 14 hours.
std::optional<std::chrono::minutes> parseUtcOffset(std::string_view text);

// Reads and checks every key, creates the output folder and reads the
// scrip definitions; raises a Failure with the first problem found.
Settings readSettings(const SettingsFile& file = SettingsFile());

}  // namespace tickora
