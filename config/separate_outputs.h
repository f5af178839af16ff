#pragma once
// No output of a run over another: the files that settings name (the
// store, Record's recording) and the program's own (the quotes file, the
// last prices, the gaps, the error log, the archives) must be different
// files, or one would destroy the other.

#include <string>

namespace tickora {

struct Settings;

// Record's files, one a trading day: prefix, the day (YYYYMMDD), suffix,
// as the session recorder names them: "record-YYYYMMDD.txt" in a folder
// (a target that ends in a separator), "day-YYYYMMDD.txt" for "day.txt".
struct DayFileNames {
    std::string prefix;
    std::string suffix;
};
DayFileNames recordingFileNames(const std::string& target);

// Raises "<one> and <other> are one file - <path>" for the first two
// outputs that name one file, as the platform compares file names (and,
// for the store, any existing file it is under another name). The error
// log is the one beside the settings file.
void requireSeparateOutputs(const Settings& settings, const std::string& errorLogPath);

}  // namespace tickora
