#pragma once
// How far an output that writes on a thread of its own (the store, the
// recording, the desk feed) is behind the feed, and when it says so.
//
// An output is behind while the oldest item waiting for it was handed over
// more than kBehindAfter ago. A healthy output takes each cycle within the
// next one or two, whatever the feed's rate; a queue that merely holds a
// burst drains within that time, while one that a locked store, a stuck
// disk or a frozen broker holds up grows older with every cycle. A behind
// output says so at once and then every kBehindReportInterval while it
// stays behind.
//
// Ages are read on the process's clock (platform/clock.h), so that tests
// set the time instead of waiting for it.

#include <chrono>
#include <cstdint>
#include <optional>

namespace tickora {

using BacklogTime = std::chrono::sys_time<std::chrono::milliseconds>;

// The process clock's time, as ages are measured.
BacklogTime backlogNow();

inline constexpr std::chrono::seconds kBehindAfter(5);
inline constexpr std::chrono::seconds kBehindReportInterval(10);

// What waits for an output: the items handed over and not yet written (or
// sent and acknowledged), and how long the oldest of them has waited.
struct Backlog {
    std::uint64_t waiting = 0;
    std::chrono::milliseconds age{0};

    bool behind() const { return waiting > 0 && age > kBehindAfter; }
};

// The age of an item handed over at `since`; never below 0, also when the
// clock was set back meanwhile.
std::chrono::milliseconds ageOf(BacklogTime since, BacklogTime now);

// Reports at most once per interval: due at the first, then once the
// interval has passed since the last (or the clock was set back before it).
class ReportInterval {
public:
    explicit ReportInterval(std::chrono::milliseconds interval = kBehindReportInterval) : interval_(interval) {}

    bool due(BacklogTime now) const;
    void said(BacklogTime now) { lastSaid_ = now; }
    // said() when due(); whether it was.
    bool take(BacklogTime now);

private:
    std::chrono::milliseconds interval_;
    std::optional<BacklogTime> lastSaid_;
};

}  // namespace tickora
