#include "config/archive_names.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

#include "base/failure.h"
#include "base/text.h"

namespace tickora {
namespace {

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

bool isReservedDeviceName(std::string_view base) {
    static constexpr std::array<std::string_view, 4> kPlain = {"con", "prn", "aux", "nul"};
    const std::string lower = lowerCaseAscii(std::string(base));
    if (std::find(kPlain.begin(), kPlain.end(), lower) != kPlain.end()) return true;
    return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '0' &&
           lower[3] <= '9';
}

std::string scripKey(std::size_t index) { return "Scrip" + std::to_string(index + 1); }

}  // namespace

std::string archiveNameFor(const std::string& ticker) {
    std::string name = ticker;
    for (char& c : name) {
        if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos || isControl(c)) c = '_';
    }
    for (auto it = name.rbegin(); it != name.rend() && (*it == '.' || *it == ' '); ++it) *it = '_';
    const std::size_t dot = name.find('.');
    if (isReservedDeviceName(std::string_view(name).substr(0, dot))) {
        name.insert(dot == std::string::npos ? name.size() : dot, 1, '_');
    }
    return name.empty() ? "_" : name;
}

void assignArchivePaths(std::vector<ScripInfo>& scrips, const std::string& folder, bool archive) {
    std::map<std::string, std::string> taken = {{"abquotes", "the program's own abquotes.csv"},
                                                {"last_prices", "the program's own last_prices.csv"},
                                                {"gaps", "the program's own gaps.csv"}};
    for (std::size_t i = 0; i < scrips.size(); ++i) {
        ScripInfo& scrip = scrips[i];
        if (std::any_of(scrip.ticker.begin(), scrip.ticker.end(), [](char c) { return c == ',' || isControl(c); })) {
            throw Failure(scripKey(i) + " ticker holds a comma or a control character");
        }
        const std::string name = archiveNameFor(scrip.ticker);
        scrip.archivePath = folder + name + ".csv";
        if (!archive) continue;
        const auto [holder, added] = taken.emplace(lowerCaseAscii(name), scripKey(i));
        if (!added) throw Failure(scripKey(i) + " archive " + name + ".csv collides with " + holder->second);
    }
}

}  // namespace tickora
