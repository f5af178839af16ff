#include "platform/clock.h"

#include <atomic>

namespace tickora::platform {
namespace {

using namespace std::chrono;

// The calendar of a moment, on a clock that has no zone.
LocalTime calendarOf(sys_time<milliseconds> moment) {
    const sys_days day = floor<days>(moment);
    const year_month_day date(day);
    const hh_mm_ss time(moment - day);
    LocalTime calendar;
    calendar.calendar.tm_year = static_cast<int>(date.year()) - 1900;
    calendar.calendar.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    calendar.calendar.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    calendar.calendar.tm_hour = static_cast<int>(time.hours().count());
    calendar.calendar.tm_min = static_cast<int>(time.minutes().count());
    calendar.calendar.tm_sec = static_cast<int>(time.seconds().count());
    calendar.calendar.tm_wday = static_cast<int>(weekday(day).c_encoding());
    calendar.calendar.tm_yday = static_cast<int>((day - sys_days(date.year() / January / 1)).count());
    calendar.milliseconds = static_cast<int>(time.subseconds().count());
    return calendar;
}

class SystemClock : public Clock {
public:
    LocalTime now() const override {
        const auto point = system_clock::now();
        const auto sinceEpoch = duration_cast<std::chrono::milliseconds>(point.time_since_epoch());
        LocalTime local;
        local.calendar = toLocalCalendar(system_clock::to_time_t(point));
        local.milliseconds = static_cast<int>(sinceEpoch.count() % 1000);
        return local;
    }
    LocalTime utcNow() const override { return calendarOf(floor<std::chrono::milliseconds>(system_clock::now())); }
    int milliseconds() const override {
        const auto sinceEpoch = duration_cast<std::chrono::milliseconds>(system_clock::now().time_since_epoch());
        return static_cast<int>(sinceEpoch.count() % 1000);
    }
};

const SystemClock systemClock;
std::atomic<const Clock*> activeClock{&systemClock};

}  // namespace

const Clock& clock() { return *activeClock.load(); }

ScopedClock::ScopedClock(const Clock& replacement) : previous_(activeClock.exchange(&replacement)) {}
ScopedClock::~ScopedClock() { activeClock.store(previous_); }

sys_time<milliseconds> onPlainClock(const LocalTime& time) {
    const std::tm& c = time.calendar;
    const sys_days day{year(c.tm_year + 1900) / month(static_cast<unsigned>(c.tm_mon + 1)) /
                       std::chrono::day(static_cast<unsigned>(c.tm_mday))};
    return day + hours(c.tm_hour) + minutes(c.tm_min) + seconds(c.tm_sec) + milliseconds(time.milliseconds);
}

LocalTime shifted(const LocalTime& time, std::chrono::minutes by) { return calendarOf(onPlainClock(time) + by); }

std::string formatNow(const char* pattern) { return formatTime(clock().now().calendar, pattern); }

std::string formatTime(const std::tm& calendar, const char* pattern) {
    char buffer[64];
    const std::size_t length = std::strftime(buffer, sizeof buffer, pattern, &calendar);
    return std::string(buffer, length);
}

}  // namespace tickora::platform
