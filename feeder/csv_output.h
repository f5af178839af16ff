#pragma once
// The quotes CSV file that the charting application imports, and the
// per-scrip archive files.

#include "quotes/quote_bar.h"

#include <string>

namespace tickora {

struct Worker;

// Opens the worker's outFile on the quotes file, emptying it; raises
// "Error opening file - " with the path when it cannot (a FileInUse when
// another program holds it).
void openQuotesFile(Worker& worker);

// Closes the quotes file; raises "Error writing file - " with the path when
// its lines did not all reach the disk.
void closeQuotesFile(Worker& worker);

// Appends the record's lines to `recordText` (the scrip's text of this
// cycle) and writes them to the open quotes file.
void writeCsvRecord(Worker& worker, const std::string& ticker, const QuoteBar& record, std::string& recordText);

// Appends a scrip's lines of this cycle to its archive file, in one open.
// An archive that cannot take the lines (a full disk) is cut back to its
// earlier lines and raises "Error writing file - " with its path.
void appendToArchive(Worker& worker, const std::string& path, const std::string& lines);

// The record's lines: the main line, and the depth line when it carries a
// quote with quantities.
void appendCsvLines(std::string& out, const std::string& ticker, const std::string& date, const QuoteBar& record);

}  // namespace tickora
