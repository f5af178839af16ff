#pragma once
// Tickers as they reach files: every ticker is a CSV field, and with
// archives on it names a file in the output folder.

#include <string>
#include <vector>

#include "config/scrip_info.h"

namespace tickora {

// A file name for the ticker's archive that Windows accepts and that stays
// inside the output folder: each of / \ : * ? " < > | becomes "_", as do
// trailing dots and blanks, a reserved device name (CON, NUL, COM1, ...)
// gains a "_", and an empty ticker is "_". Other tickers keep their name.
std::string archiveNameFor(const std::string& ticker);

// Refuses a ticker that would break a CSV line (a comma or a control
// character) and, with archives on, an archive name that another scrip's,
// or one of the program's own files, takes already (compared without regard
// to case, as Windows does). Sets each scrip's archivePath.
void assignArchivePaths(std::vector<ScripInfo>& scrips, const std::string& folder, bool archive);

}  // namespace tickora
