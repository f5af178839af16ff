#include "config/known_settings.h"

#include <algorithm>
#include <optional>

#include "base/text.h"
#include "config/settings_file.h"

namespace tickora {
namespace {

constexpr std::string_view kScripPrefix = "scrip";

// The number of a key "Scrip<digits>", whatever its case; none for any
// other key. The number may have leading zeros (which no reader takes).
std::optional<unsigned long> scripNumberOf(std::string_view lowerKey) {
    if (!lowerKey.starts_with(kScripPrefix) || lowerKey.size() == kScripPrefix.size()) return std::nullopt;
    const std::string_view digits = lowerKey.substr(kScripPrefix.size());
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stoul(std::string(digits));
}

// The optimal string alignment distance: insertions, deletions,
// substitutions and the swap of two neighbours ("Stroe" is one from
// "Store"), on lower-case texts.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The known key nearest to an unknown one, when it is near enough to be
// the one meant: at most a third of the key's letters apart (at least
// one). A key ending in a number may mean that scrip ("Scirp2", "Scrip02").
std::optional<std::string> keyMeant(const std::string& key) {
    const std::string lower = lowerCaseAscii(key);
    std::vector<std::string> candidates(knownSettingKeys().begin(), knownSettingKeys().end());
    const std::size_t digitsAt = lower.find_last_not_of("0123456789") + 1;
    if (digitsAt < lower.size() && lower.size() - digitsAt <= 9) {
        if (const unsigned long number = std::stoul(lower.substr(digitsAt)); number > 0) {
            candidates.push_back("Scrip" + std::to_string(number));
        }
    }
    const std::size_t limit = std::max<std::size_t>(1, (key.size() + 2) / 3);
    std::optional<std::string> nearest;
    std::size_t nearestDistance = limit + 1;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = editDistance(lower, lowerCaseAscii(candidate));
        if (distance < nearestDistance) {
            nearest = candidate;
            nearestDistance = distance;
        }
    }
    return nearest;
}

}  // namespace

const std::vector<std::string_view>& knownSettingKeys() {
    static const std::vector<std::string_view> keys = {
        "RTDServerProgID",
        "BarPeriod",
        "CSVFolderPath",
        "Archive",
        "RestoreFromArchives",
        "BellWaitTime",
        "AbDbPath",
        "OpenTime",
        "CloseTime",
        "Client",
        "RequestRefresh",
        "ViewRawData",
        "ViewBarData",
        "ViewTicData",
        "ViewNTData",
        "Reconnect",
        "HeartbeatInterval",
        "Status",
        "StatusInterval",
        "SilentScripGap",
        "Record",
        "Store",
        "ExchangeTimeZone",
        "RefreshPeriod",
        "Publish",
        "PublishClientId",
        "PublishUser",
        "PublishPassword",
        "AllowPlainLogin",
        "RemoteBroker",
        "RemoteClientId",
        "RemoteUser",
        "RemotePassword",
    };
    return keys;
}

bool isKnownSettingKey(std::string_view key) {
    const std::string lower = lowerCaseAscii(key);
    // Scrip1, Scrip2, ...: read as "Scrip" and the number, no leading zero.
    if (const auto number = scripNumberOf(lower)) return *number > 0 && lower[kScripPrefix.size()] != '0';
    return std::any_of(knownSettingKeys().begin(), knownSettingKeys().end(),
                       [&](std::string_view known) { return lowerCaseAscii(known) == lower; });
}

std::vector<std::string> unknownSettingWarnings(const SettingsFile& file) {
    std::vector<std::string> warnings;
    for (const std::string& key : file.keys()) {
        if (key.empty() || isKnownSettingKey(key)) continue;
        std::string warning = "Unknown setting - " + key;
        if (const auto meant = keyMeant(key)) warning += " (" + *meant + "?)";
        warnings.push_back(std::move(warning));
    }
    return warnings;
}

}  // namespace tickora
