#pragma once
// Closing an output file with its write errors reported. The feeder hands
// each file its whole text in one write, so the stream's own buffer size
// does not matter and is left as the standard library sets it.

#include "base/failure.h"

#include <fstream>
#include <string>

namespace tickora {

// Closes the file; a write that failed on the way raises a Failure
// "Error writing file - <shownName>".
inline void closeOrFail(std::ofstream& file, const std::string& shownName) {
    file.close();
    if (!file.fail()) return;
    file.clear();
    throw Failure("Error writing file - " + shownName);
}

}  // namespace tickora
