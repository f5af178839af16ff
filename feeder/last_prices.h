#pragma once
// The last-prices file: one "ticker:price" line per scrip, rewritten every
// feeder cycle in which its content changes.

#include <optional>
#include <string>

#include "platform/file_identity.h"

namespace tickora {

struct QuoteBar;

// Appends a scrip's line to the cycle's text.
void appendLastPriceLine(std::string& lastPricesText, const std::string& ticker, const QuoteBar& current);

// Replaces the file's content with the lines not yet written, which it
// consumes; raises "Error opening file - " with the file's path when the
// file cannot be opened, or "Error writing file - " with it when the lines
// did not reach the disk (the lines then stay).
// The file is kLastPricesFileName in `folder`.
void writeLastPrices(const std::string& folder, std::string& lastPricesText);

// The file as the feeder keeps it: a cycle whose lines are those the file
// holds already, in the file this writer left (same identity, same size),
// costs one look at the path instead of a rewrite. A file removed, replaced
// or changed by another program is written again.
class LastPricesFile {
public:
    explicit LastPricesFile(std::string folder);

    // As writeLastPrices, but for lines the file holds already.
    void write(std::string& lastPricesText);

private:
    const std::string folder_;
    const std::string path_;
    std::string written_;  // what the file holds, as this writer left it
    std::optional<platform::FileIdentity> left_;  // the file then
};

}  // namespace tickora
