#pragma once
// One instrument ("scrip") and the reading of the "Scrip1", "Scrip2", ...
// definitions.

#include <string>
#include <string_view>
#include <vector>

#include "config/shared_text.h"

namespace tickora {

class SettingsFile;

// The field names are held once for all the scrips that name them alike.
struct ScripInfo {
    std::string topicName;
    std::string ticker;
    SharedText ltpField;
    SharedText lttField;
    SharedText volumeField;
    SharedText oiField;
    double ltpMultiplier = 1.0;
    SharedText askField;
    SharedText askQtyField;
    SharedText bidField;
    SharedText bidQtyField;
    // The scrip's archive file: the output folder and a safe file name
    // made from the ticker (see archive_names.h).
    std::string archivePath;
};

// Splits a definition at semicolons. Every semicolon ends the field before
// it; text after the last one is a field only when it is not empty.
std::vector<std::string> splitFields(std::string_view value);

// Reads the multiplier field as strtod would; raises "invalid stod
// argument" or "stod argument out of range".
double parseMultiplier(const std::string& field);

// Reads Scrip1, Scrip2, ... up to the first missing key; raises a Failure
// for a bad definition or when there is none.
// One scrip's definition, its fields as a ScripN setting holds them.
ScripInfo parseScrip(std::string_view definition);

std::vector<ScripInfo> readScrips(const SettingsFile& file);

}  // namespace tickora
