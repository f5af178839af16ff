#pragma once
// The status line that shows the feed is alive, every StatusInterval
// seconds: the time, the trades received since the last one and the scrips
// they were in, when the output last went out, the day's gaps, and marks
// for states worth seeing at a glance (the RTD server being made again).
// A status line: the next one overwrites it, and it never overwrites
// another line.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/output_backlog.h"

namespace tickora {

struct Settings;
struct FeedActivity;

// What one status line tells.
struct StatusFigures {
    std::string now;  // HH:MM:SS
    std::uint64_t values = 0;  // since the last status line
    std::uint64_t ticks = 0;
    std::size_t scripsTraded = 0;
    std::int64_t intervalSeconds = 0;
    std::string lastOutput;  // HH:MM:SS; empty: nothing went out yet
    std::size_t gapsToday = 0;
    bool reconnecting = false;  // the RTD server is being made again
};

// Status=1 (and any value but 2): the short form, at most kStatusWidth
// characters. Status=2: the long form, every figure spelt out, for a
// console wide enough to take it.
enum class StatusForm { Short, Long };

// Feeder thread only; it reads the activity's counters.
class StatusLine {
public:
    // `lastOutputName`: what the long line calls the output's last
    // delivery ("last import "); the short one leaves "last " out.
    StatusLine(const Settings& settings, const FeedActivity& activity, std::string lastOutputName);

    // A mark the line carries while `shown` ("store behind"): a few words
    // at its end, after the figures, which give way to it when the short
    // line has no room for both. Marks keep the order they were first
    // shown in.
    void mark(std::string_view text, bool shown);

    // After each cycle: the scrips it wrote records for, whether the
    // output went out (an import, NTDirect calls, or lines written), and
    // the day's gaps.
    void cycleDone(const std::vector<bool>& scripsWritten, bool outputWent, std::size_t gapsToday);

private:
    struct Counts {
        std::uint64_t values = 0;
        std::uint64_t ticks = 0;
    };

    const FeedActivity& activity_;
    const std::string lastOutputName_;
    const std::chrono::seconds interval_;
    const StatusForm form_;
    BacklogTime due_;
    Counts shown_;
    std::vector<bool> traded_;
    std::string lastOutput_;
    std::vector<std::string> marks_;
};

// The line's text. The short form drops figures, the scrips first, then
// the gaps, then the last output, until it and its marks fit in
// kStatusWidth characters.
std::string statusText(const StatusFigures& figures, std::string_view lastOutputName, StatusForm form,
                       const std::vector<std::string>& marks = {});

}  // namespace tickora
