#include "feeder/gaps_file.h"

#include <filesystem>
#include <fstream>

#include "base/output_file.h"
#include "feeder/file_in_use.h"
#include "quotes/trade_time.h"
#include "quotes/trading_day.h"

namespace tickora {

std::string_view reasonText(GapReason reason) {
    switch (reason) {
        case GapReason::ServerLost: return "server lost";
        case GapReason::NotRunning: return "not running";
        case GapReason::Silent: return "silent";
    }
    return "";
}

std::string gapsFileLine(const std::string& ticker, const Gap& gap) {
    std::string line = ticker;
    // Appended piece by piece: g++ 12 at -O2 misreads a chain of + here.
    for (const std::int64_t time : {gap.from, gap.to}) {
        line += ',';
        line += dateOfInstant(time);
        line += ',';
        line += timeOfDay(secondsOfInstant(time));
    }
    line += ",";
    line += reasonText(gap.reason);
    line += "\r\n";
    return line;
}

std::string gapMessage(const std::string& ticker, const Gap& gap) {
    std::string text = "Gap - " + ticker + " " + timeOfDay(secondsOfInstant(gap.from)) + " to " +
                       timeOfDay(secondsOfInstant(gap.to)) + " - ";
    text += reasonText(gap.reason);
    return text;
}

std::size_t GapsFile::countOfDay(const std::string& date) const {
    // A FIFO would hold the read up as it holds a write; append() says so.
    if (!fitsAnOutputFile(path_)) return 0;
    std::ifstream file(path_, std::ios::binary);
    std::size_t count = 0;
    const std::string marker = "," + date + ",";
    for (std::string line; std::getline(file, line);) {
        const std::size_t comma = line.find(',');
        if (comma != std::string::npos && line.compare(comma, marker.size(), marker) == 0) ++count;
    }
    return count;
}

void GapsFile::append(std::string_view lines) const {
    requireOutputFile(path_, path_);
    std::error_code noSize;
    const std::uintmax_t size = std::filesystem::file_size(path_, noSize);
    const std::uintmax_t before = noSize ? 0 : size;
    // Binary: the line ends are CR LF everywhere, as written.
    std::ofstream file(path_, std::ios::out | std::ios::app | std::ios::binary);
    if (!file.is_open()) failOpening(path_, path_);
    if (before == 0) file << kGapsHeader;
    file.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    try {
        closeOrFail(file, path_);
    } catch (const Failure&) {
        // A full disk leaves no half line behind the earlier ones.
        std::error_code ignored;
        std::filesystem::resize_file(path_, before, ignored);
        throw;
    }
}

}  // namespace tickora
