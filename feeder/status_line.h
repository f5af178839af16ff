#pragma once
// The status line that shows the feed is alive, every StatusInterval
// seconds: the time, the values and trades received since the last one,
// the scrips that traded, when the output last went out, the day's gaps,
// and whether the RTD server is being made again. A status line: the next
// one overwrites it, and it never overwrites another line.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tickora {

struct Settings;
struct FeedActivity;

// Feeder thread only; it reads the activity's counters.
class StatusLine {
public:
    // `lastOutputName`: what the line calls the output's last delivery
    // ("last import ").
    StatusLine(const Settings& settings, const FeedActivity& activity, std::string lastOutputName);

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
    std::chrono::steady_clock::time_point due_;
    Counts shown_;
    std::vector<bool> traded_;
    std::string lastOutput_;
};

// The line's text; the counts are those of the last `intervalSeconds`.
std::string statusText(const std::string& now, std::uint64_t values, std::uint64_t ticks, std::size_t scripsTraded,
                       std::int64_t intervalSeconds, const std::string& lastOutput, std::size_t gapsToday,
                       std::string_view lastOutputName, bool reconnecting);

}  // namespace tickora
