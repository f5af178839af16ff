#include "feeder/status_line.h"

#include <algorithm>
#include <array>

#include "base/console.h"
#include "base/text.h"
#include "config/settings.h"
#include "platform/clock.h"
#include "quotes/feed_activity.h"

namespace tickora {
namespace {

constexpr std::string_view kReconnectingLong = "RTD server reconnecting";
constexpr std::string_view kReconnectingShort = "RTD reconnecting";

std::string longText(const StatusFigures& f, std::string_view lastOutputName) {
    Text text("Status ");
    text << f.now << " - " << f.values << " values, " << f.ticks << " ticks, " << f.scripsTraded
         << " scrips traded in the last " << f.intervalSeconds << " s, " << lastOutputName
         << (f.lastOutput.empty() ? "none" : f.lastOutput);
    text << ", " << f.gapsToday << " gaps today";
    if (f.reconnecting) text << ", " << kReconnectingLong;
    return std::move(text).str();
}

std::string shortText(const StatusFigures& f, std::string_view lastOutputName, std::vector<std::string> marks) {
    constexpr std::string_view kLast = "last ";
    if (lastOutputName.starts_with(kLast)) lastOutputName.remove_prefix(kLast.size());
    enum Part { Ticks, Scrips, Output, Gaps, kParts };
    std::array<std::string, kParts> parts = {
        (Text() << f.ticks << " ticks").str(),
        (Text(" in ") << f.scripsTraded << " scrips").str(),
        (Text(", ") << lastOutputName << (f.lastOutput.empty() ? "none" : f.lastOutput)).str(),
        (Text(", ") << f.gapsToday << " gaps").str(),
    };
    if (f.reconnecting) marks.insert(marks.begin(), std::string(kReconnectingShort));
    const auto compose = [&] {
        std::string line = "Status " + f.now + " - ";
        for (const std::string& part : parts) line += part;
        for (const std::string& mark : marks) line += ", " + mark;
        return line;
    };
    std::string line = compose();
    for (const Part dropped : {Scrips, Gaps, Output}) {
        if (line.size() <= kStatusWidth) break;
        parts[dropped].clear();
        line = compose();
    }
    if (line.size() > kStatusWidth) line.resize(kStatusWidth);
    return line;
}

}  // namespace

std::string statusText(const StatusFigures& figures, std::string_view lastOutputName, StatusForm form,
                       const std::vector<std::string>& marks) {
    if (form == StatusForm::Short) return shortText(figures, lastOutputName, marks);
    std::string line = longText(figures, lastOutputName);
    for (const std::string& mark : marks) line += ", " + mark;
    return line;
}

StatusLine::StatusLine(const Settings& settings, const FeedActivity& activity, std::string lastOutputName)
    : activity_(activity),
      lastOutputName_(std::move(lastOutputName)),
      interval_(std::max(settings.statusInterval, 0)),
      form_(settings.longStatus ? StatusForm::Long : StatusForm::Short),
      due_(backlogNow() + interval_),
      traded_(static_cast<std::size_t>(settings.scripCount), false) {}

void StatusLine::mark(std::string_view text, bool shown) {
    const auto found = std::find(marks_.begin(), marks_.end(), text);
    if (shown && found == marks_.end()) marks_.emplace_back(text);
    if (!shown && found != marks_.end()) marks_.erase(found);
}

void StatusLine::cycleDone(const std::vector<bool>& scripsWritten, bool outputWent, std::size_t gapsToday) {
    if (interval_.count() <= 0) return;
    for (std::size_t i = 0; i < scripsWritten.size() && i < traded_.size(); ++i)
        traded_[i] = traded_[i] || scripsWritten[i];
    if (outputWent) lastOutput_ = platform::formatNow("%H:%M:%S");
    // On the process's clock, as the outputs' backlogs are; a clock set
    // back by more than the interval starts it again.
    const BacklogTime now = backlogNow();
    if (now < due_ && due_ - now <= interval_) return;
    due_ = now + interval_;
    const Counts counts{activity_.valuesReceived.load(std::memory_order_relaxed),
                        activity_.ticksCommitted.load(std::memory_order_relaxed)};
    StatusFigures figures;
    figures.now = platform::formatNow("%H:%M:%S");
    figures.values = counts.values - shown_.values;
    figures.ticks = counts.ticks - shown_.ticks;
    figures.scripsTraded = static_cast<std::size_t>(std::count(traded_.begin(), traded_.end(), true));
    figures.intervalSeconds = interval_.count();
    figures.lastOutput = lastOutput_;
    figures.gapsToday = gapsToday;
    figures.reconnecting = activity_.rtdReconnecting.load();
    writeConsoleRepeatedStatus(statusText(figures, lastOutputName_, form_, marks_));
    shown_ = counts;
    std::fill(traded_.begin(), traded_.end(), false);
}

}  // namespace tickora
