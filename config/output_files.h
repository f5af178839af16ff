#pragma once
// The names of the files a run writes into the output folder
// (CSVFolderPath), besides one archive per scrip (archive_names.h).

namespace tickora {

// The quotes of each cycle, which the charting application imports.
inline constexpr const char* kQuotesFileName = "abquotes.csv";
// One "ticker:price" line per scrip, rewritten every cycle.
inline constexpr const char* kLastPricesFileName = "last_prices.csv";
// The feed's gaps, appended to.
inline constexpr const char* kGapsFileName = "gaps.csv";

}  // namespace tickora
