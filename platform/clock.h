#pragma once
// The process-wide clock that every reading of the local time goes through,
// so that tests can set the time instead of waiting for it.

#include <chrono>
#include <ctime>
#include <string>

namespace tickora::platform {

struct LocalTime {
    std::tm calendar{};  // local calendar time, seconds resolution
    int milliseconds = 0;  // 0 to 999 within the second
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() const = 0;
    // The same moment on the calendar of UTC.
    virtual LocalTime utcNow() const = 0;
    // The milliseconds of now(), without working out the calendar.
    virtual int milliseconds() const { return now().milliseconds; }
};

// The clock in use: the system's local clock unless a test replaced it.
const Clock& clock();

// Replaces the clock while it lives; the previous one comes back after.
class ScopedClock {
public:
    explicit ScopedClock(const Clock& replacement);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* previous_;
};

// Local calendar time of a calendar time value (the platform's localtime).
std::tm toLocalCalendar(std::time_t time);

// A calendar time as a point on a clock without zone (its calendar read
// as if it were UTC's).
std::chrono::sys_time<std::chrono::milliseconds> onPlainClock(const LocalTime& time);

// The current local time formatted with a strftime pattern (at most 63
// characters).
std::string formatNow(const char* pattern);
// A calendar time formatted the same way.
std::string formatTime(const std::tm& calendar, const char* pattern);

// The calendar time `by` later (earlier when negative), with the day of
// the week and of the year worked out again.
LocalTime shifted(const LocalTime& time, std::chrono::minutes by);

}  // namespace tickora::platform
