#include "config/scrip_info.h"

#include <cerrno>
#include <cstdlib>

#include "base/failure.h"
#include "config/settings_file.h"

namespace tickora {

std::vector<std::string> splitFields(std::string_view value) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t semicolon; (semicolon = value.find(';', start)) != std::string_view::npos; start = semicolon + 1) {
        fields.emplace_back(value.substr(start, semicolon - start));
    }
    if (start < value.size()) fields.emplace_back(value.substr(start));
    return fields;
}

double parseMultiplier(const std::string& field) {
    const char* begin = field.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (end == begin) throw Failure("invalid stod argument");
    if (errno == ERANGE) throw Failure("stod argument out of range");
    return value;
}

namespace {

ScripInfo toScripInfo(const std::vector<std::string>& fields, SharedTexts& texts) {
    const auto field = [&](std::size_t position) {
        return position <= fields.size() ? fields[position - 1] : std::string();
    };
    const auto shared = [&](std::size_t position) { return texts.of(field(position)); };
    ScripInfo scrip;
    scrip.topicName = field(1);
    scrip.ticker = field(2);
    scrip.ltpField = shared(3);
    scrip.lttField = shared(4);
    scrip.volumeField = shared(5);
    scrip.oiField = shared(6);
    const std::string multiplier = field(7);
    scrip.ltpMultiplier = multiplier.empty() ? 1.0 : parseMultiplier(multiplier);
    scrip.bidField = shared(8);
    scrip.askField = shared(9);
    scrip.bidQtyField = shared(10);
    scrip.askQtyField = shared(11);
    return scrip;
}

}  // namespace

ScripInfo parseScrip(std::string_view definition) {
    SharedTexts texts;
    return toScripInfo(splitFields(definition), texts);
}

std::vector<ScripInfo> readScrips(const SettingsFile& file) {
    std::vector<ScripInfo> scrips;
    SharedTexts texts;
    for (int n = 1;; ++n) {
        const std::string key = "Scrip" + std::to_string(n);
        const std::string value = file.readIniString(key);
        if (value.empty()) break;
        const auto fields = splitFields(value);
        if (fields.size() < 3) throw Failure(key + " Invalid");
        scrips.push_back(toScripInfo(fields, texts));
    }
    if (scrips.empty()) throw Failure("Atleast one scrip needed");
    // Kept for the whole run: no room left over from the vector's growth.
    scrips.shrink_to_fit();
    return scrips;
}

}  // namespace tickora
