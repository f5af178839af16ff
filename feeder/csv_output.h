#pragma once
// The quotes CSV file that the charting application imports, and the lines
// of a record (the archives take the same lines: archive_files.h).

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

// Appends the record's lines, with the record's date, to `cycleText`, the lines of this cycle that
// go to the quotes file (and the archives) once the bars are let go.
void writeCsvRecord(Worker& worker, const std::string& ticker, const QuoteBar& record, std::string& cycleText);

// The record's lines: the main line, and the depth line when it carries a
// quote with quantities.
void appendCsvLines(std::string& out, const std::string& ticker, const std::string& date, const QuoteBar& record);

}  // namespace tickora
