#pragma once
// The quotes CSV file that the charting application imports, and the lines
// of a record (the archives take the same lines: archive_files.h).

#include <fstream>
#include <string>
#include <string_view>

#include "quotes/quote_bar.h"

namespace tickora {

// The quotes file with its own stream, emptied and written whole each
// cycle.
class QuotesFile {
public:
    explicit QuotesFile(std::string path) : path_(std::move(path)) {}

    // Opens the file, emptying it; raises "Error opening file - " with the
    // path when it cannot (a FileInUse when another program holds it).
    void open();
    void write(std::string_view lines);
    // Closes the file; raises "Error writing file - " with the path when
    // its lines did not all reach the disk.
    void close();

private:
    const std::string path_;
    std::ofstream file_;
};

// The record's lines: the main line, and the depth line when it carries a
// quote with quantities.
void appendCsvLines(std::string& out, const std::string& ticker, const std::string& date, const QuoteBar& record);

}  // namespace tickora
