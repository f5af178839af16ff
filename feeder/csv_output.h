#pragma once
// The quotes CSV file that the charting application imports, and the lines
// of a record (the archives take the same lines: archive_files.h).

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_identity.h"
#include "quotes/quote_bar.h"

namespace tickora {

// The quotes file with its own stream, emptied and written whole each
// cycle. A file this writer left empty, and which is still that file and
// empty, is not emptied again: a cycle without lines then costs one look at
// the path, and a cycle with lines opens the file when it writes them.
class QuotesFile {
public:
    explicit QuotesFile(std::string path) : path_(std::move(path)) {}

    // Opens the file, emptying it, unless it is empty as this writer left
    // it; raises "Error opening file - " with the path when it cannot (a
    // FileInUse when another program holds it).
    void open();
    // Raises as open() where the file is opened only now.
    void write(std::string_view lines);
    // Closes the file; raises "Error writing file - " with the path when
    // its lines did not all reach the disk.
    void close();

private:
    void openEmptied();

    const std::string path_;
    std::ofstream file_;
    bool deferred_ = false;  // open() found the file empty as it was left
    std::uint64_t written_ = 0;  // bytes written since the file was opened
    std::optional<platform::FileIdentity> leftEmpty_;  // the file, when the last close left it empty
};

// The record's lines: the main line, and the depth line when it carries a
// quote with quantities.
void appendCsvLines(std::string& out, const std::string& ticker, std::string_view date, const QuoteBar& record);

}  // namespace tickora
