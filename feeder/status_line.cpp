#include "feeder/status_line.h"

#include <algorithm>

#include "base/console.h"
#include "base/text.h"
#include "config/settings.h"
#include "platform/clock.h"
#include "quotes/feed_activity.h"

namespace tickora {
std::string statusText(const std::string& now, std::uint64_t values, std::uint64_t ticks, std::size_t scripsTraded,
                       std::int64_t intervalSeconds, const std::string& lastOutput, std::size_t gapsToday,
                       std::string_view lastOutputName, bool reconnecting) {
    Text text("Status ");
    text << now << " - " << values << " values, " << ticks << " ticks, " << scripsTraded
         << " scrips traded in the last " << intervalSeconds << " s, " << lastOutputName
         << (lastOutput.empty() ? "none" : lastOutput);
    text << ", " << gapsToday << " gaps today";
    if (reconnecting) text << ", RTD server reconnecting";
    return std::move(text).str();
}

StatusLine::StatusLine(const Settings& settings, const FeedActivity& activity, std::string lastOutputName)
    : activity_(activity),
      lastOutputName_(std::move(lastOutputName)),
      interval_(std::max(settings.statusInterval, 0)),
      due_(std::chrono::steady_clock::now() + interval_),
      traded_(static_cast<std::size_t>(settings.scripCount), false) {}

void StatusLine::cycleDone(const std::vector<bool>& scripsWritten, bool outputWent, std::size_t gapsToday) {
    if (interval_.count() <= 0) return;
    for (std::size_t i = 0; i < scripsWritten.size() && i < traded_.size(); ++i)
        traded_[i] = traded_[i] || scripsWritten[i];
    if (outputWent) lastOutput_ = platform::formatNow("%H:%M:%S");
    const auto now = std::chrono::steady_clock::now();
    if (now < due_) return;
    due_ = now + interval_;
    const Counts counts{activity_.valuesReceived.load(std::memory_order_relaxed),
                        activity_.ticksCommitted.load(std::memory_order_relaxed)};
    const auto scripsTraded = static_cast<std::size_t>(std::count(traded_.begin(), traded_.end(), true));
    writeConsoleRepeatedStatus(statusText(platform::formatNow("%H:%M:%S"), counts.values - shown_.values,
                                          counts.ticks - shown_.ticks, scripsTraded, interval_.count(), lastOutput_,
                                          gapsToday, lastOutputName_, activity_.rtdReconnecting.load()));
    shown_ = counts;
    std::fill(traded_.begin(), traded_.end(), false);
}

}  // namespace tickora
