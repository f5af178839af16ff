#pragma once
// The last-prices file: one "ticker:price" line per scrip, rewritten every
// feeder cycle.

#include <string>

namespace tickora {

struct QuoteBar;

// Appends a scrip's line to the cycle's text.
void appendLastPriceLine(std::string& lastPricesText, const std::string& ticker, const QuoteBar& current);

// Replaces the file's content with the lines not yet written, which it
// consumes; raises "Error opening file - last_prices.csv" when the file
// cannot be opened, or "Error writing file - last_prices.csv" when the lines
// did not reach the disk (the lines then stay).
// The file is kLastPricesFileName in `folder`.
void writeLastPrices(const std::string& folder, std::string& lastPricesText);

}  // namespace tickora
