#pragma once
// The quotes CSV file that the charting application imports, and the
// per-scrip archive files.

#include "quotes/quote_bar.h"

#include <string>

namespace tickora {

struct Worker;

// Opens the worker's outFile on the quotes file, emptying it; raises
// "Error opening file - " with the path when it cannot.
void openQuotesFile(Worker& worker);

// Appends the record's lines to `recordText` (the scrip's text of this
// cycle), writes them to the open quotes file and, with archives on,
// appends them to the scrip's archive file.
void writeCsvRecord(Worker& worker, const std::string& ticker, const QuoteBar& record, std::string& recordText);

// The record's lines: the main line, and the depth line when it carries a
// quote with quantities.
void appendCsvLines(std::string& out, const std::string& ticker, const std::string& date, const QuoteBar& record);

}  // namespace tickora
