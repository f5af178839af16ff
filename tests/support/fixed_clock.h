#pragma once
// A clock that shows the time a test sets. Its local time is that much
// ahead of UTC (0 unless set: a PC that runs on UTC). Threads of the code
// under test may read it while the test sets it.

#include <chrono>

#include "platform/clock.h"
#include "platform/sync.h"

namespace tickora::testing {

// A calendar time, as the platform's clock reads it.
inline platform::LocalTime localTime(int year, int month, int day, int hour, int minute, int second,
                                     int milliseconds = 0) {
    platform::LocalTime time;
    time.calendar = std::tm{};
    time.calendar.tm_year = year - 1900;
    time.calendar.tm_mon = month - 1;
    time.calendar.tm_mday = day;
    time.calendar.tm_hour = hour;
    time.calendar.tm_min = minute;
    time.calendar.tm_sec = second;
    time.milliseconds = milliseconds;
    return time;
}

class FixedClock : public platform::Clock {
public:
    FixedClock(int year, int month, int day, int hour, int minute, int second, int milliseconds = 0) {
        set(year, month, day, hour, minute, second, milliseconds);
    }
    void set(int year, int month, int day, int hour, int minute, int second, int milliseconds = 0) {
        platform::LockGuard guard(lock_);
        local_ = localTime(year, month, day, hour, minute, second, milliseconds);
    }
    void setTime(int hour, int minute, int second, int milliseconds = 0) {
        platform::LockGuard guard(lock_);
        local_.calendar.tm_hour = hour;
        local_.calendar.tm_min = minute;
        local_.calendar.tm_sec = second;
        local_.milliseconds = milliseconds;
    }
    void setLocalOffset(std::chrono::minutes aheadOfUtc) {
        platform::LockGuard guard(lock_);
        localOffset_ = aheadOfUtc;
    }
    platform::LocalTime now() const override {
        platform::LockGuard guard(lock_);
        return local_;
    }
    platform::LocalTime utcNow() const override {
        platform::LockGuard guard(lock_);
        return platform::shifted(local_, -localOffset_);
    }

private:
    mutable platform::Lock lock_;
    platform::LocalTime local_ TICKORA_GUARDED_BY(lock_);
    std::chrono::minutes localOffset_ TICKORA_GUARDED_BY(lock_){0};
};

}  // namespace tickora::testing
