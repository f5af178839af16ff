#pragma once
// gaps.csv in the output folder: one line per hole in the records, appended
// and never rewritten, with CR LF line ends on every platform. A new file
// starts with a header line:
//   Ticker,FromDate,FromTime,ToDate,ToTime,Reason
//   *,20261224,11:00:04,20261224,11:05:10,not running
// The ticker is "*" for the whole feed; dates as the records carry them,
// times the exchange's trade times.

#include <cstddef>
#include <string>
#include <string_view>

#include "quotes/feed_gaps.h"

namespace tickora {

inline constexpr const char* kWholeFeedTicker = "*";
inline constexpr std::string_view kGapsHeader = "Ticker,FromDate,FromTime,ToDate,ToTime,Reason\r\n";

// "server lost", "not running", "silent".
std::string_view reasonText(GapReason reason);
// The gap's line in gaps.csv.
std::string gapsFileLine(const std::string& ticker, const Gap& gap);
// The gap as the console and the error log say it when it closes:
// "Gap - <ticker> <from> to <to> - <reason>".
std::string gapMessage(const std::string& ticker, const Gap& gap);

class GapsFile {
public:
    explicit GapsFile(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    // The gaps the file holds that began on `date`.
    std::size_t countOfDay(const std::string& date) const;
    // Appends the lines, after the header when the file is new. Raises
    // "Error opening file - " (a FileInUse when another program holds the
    // file) or "Error writing file - ", with the path.
    void append(std::string_view lines) const;

private:
    std::string path_;
};

}  // namespace tickora
