#pragma once
// What may stand where an output file goes, and closing an output file
// with its write errors reported. The feeder hands each file its whole text
// in one write, so the stream's own buffer size does not matter and is left
// as the standard library sets it.

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "base/failure.h"

namespace tickora {

// True when the path names a regular file, or nothing yet. Anything else in
// its place is no place for lines: opening a FIFO for writing waits in the
// open itself until a reader comes, a device takes the lines elsewhere, a
// folder cannot be opened at all.
inline bool fitsAnOutputFile(const std::string& path) {
    std::error_code unknown;
    const auto type = std::filesystem::status(path, unknown).type();
    return type == std::filesystem::file_type::regular || type == std::filesystem::file_type::not_found;
}

// Raises "Error opening file - <shownName>" when the path does not fit an
// output file (see above).
inline void requireOutputFile(const std::string& path, const std::string& shownName) {
    if (!fitsAnOutputFile(path)) throw Failure("Error opening file - " + shownName);
}

// Closes the file; a write that failed on the way raises a Failure
// "Error writing file - <shownName>".
inline void closeOrFail(std::ofstream& file, const std::string& shownName) {
    file.close();
    if (!file.fail()) return;
    file.clear();
    throw Failure("Error writing file - " + shownName);
}

}  // namespace tickora
