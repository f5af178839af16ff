#include "feeder/status_line.h"

#include "base/console.h"
#include "base/error_log.h"
#include "base/text.h"
#include "quotes/worker.h"

#include <algorithm>

namespace tickora {
namespace {

const char* lastOutputName(StatusLine::Output output) {
    switch (output) {
        case StatusLine::Output::NTDirect: return "last NTDirect call ";
        case StatusLine::Output::Files: return "last write ";
        case StatusLine::Output::Import: break;
    }
    return "last import ";
}

}  // namespace

std::string statusText(const std::string& now, std::uint64_t values, std::uint64_t ticks, std::size_t scripsTraded,
                       std::int64_t intervalSeconds, const std::string& lastOutput, std::size_t gapsToday,
                       StatusLine::Output output, bool reconnecting) {
    Text text("Status ");
    text << now << " - " << values << " values, " << ticks << " ticks, " << scripsTraded
         << " scrips traded in the last " << intervalSeconds << " s, " << lastOutputName(output)
         << (lastOutput.empty() ? "none" : lastOutput);
    text << ", " << gapsToday << " gaps today";
    if (reconnecting) text << ", RTD server reconnecting";
    return std::move(text).str();
}

StatusLine::StatusLine(const Worker& worker, Output output)
    : worker_(worker),
      output_(output),
      interval_(std::max(worker.settings.statusInterval, 0)),
      due_(std::chrono::steady_clock::now() + interval_),
      traded_(static_cast<std::size_t>(worker.settings.scripCount), false) {}

void StatusLine::cycleDone(const std::vector<bool>& scripsWritten, bool outputWent, std::size_t gapsToday) {
    if (interval_.count() <= 0) return;
    for (std::size_t i = 0; i < scripsWritten.size() && i < traded_.size(); ++i) traded_[i] = traded_[i] || scripsWritten[i];
    if (outputWent) lastOutput_ = formatNow("%H:%M:%S");
    const auto now = std::chrono::steady_clock::now();
    if (now < due_) return;
    due_ = now + interval_;
    const Counts counts{worker_.valuesReceived.load(std::memory_order_relaxed),
                        worker_.ticksCommitted.load(std::memory_order_relaxed)};
    const auto scripsTraded = static_cast<std::size_t>(std::count(traded_.begin(), traded_.end(), true));
    writeConsoleRepeatedStatus(statusText(formatNow("%H:%M:%S"), counts.values - shown_.values,
                                          counts.ticks - shown_.ticks, scripsTraded, interval_.count(), lastOutput_,
                                          gapsToday, output_, worker_.rtdReconnecting.load()) +
                               std::string(kStatusPadding));
    shown_ = counts;
    std::fill(traded_.begin(), traded_.end(), false);
}

}  // namespace tickora
