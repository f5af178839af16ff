#include "platform/clock.h"

#include <atomic>
#include <chrono>

namespace tickora::platform {
namespace {

class SystemClock : public Clock {
public:
    LocalTime now() const override {
        const auto point = std::chrono::system_clock::now();
        const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(point.time_since_epoch());
        LocalTime local;
        local.calendar = toLocalCalendar(std::chrono::system_clock::to_time_t(point));
        local.milliseconds = static_cast<int>(sinceEpoch.count() % 1000);
        return local;
    }
    int milliseconds() const override {
        const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        return static_cast<int>(sinceEpoch.count() % 1000);
    }
};

const SystemClock systemClock;
std::atomic<const Clock*> activeClock{&systemClock};

}  // namespace

const Clock& clock() { return *activeClock.load(); }

ScopedClock::ScopedClock(const Clock& replacement) : previous_(activeClock.exchange(&replacement)) {}
ScopedClock::~ScopedClock() { activeClock.store(previous_); }

}  // namespace tickora::platform
