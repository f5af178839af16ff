#include "quotes/record_label.h"

#include <chrono>

namespace tickora {
namespace {

constexpr std::int64_t kMillisPerDay = 24 * 3600 * kMillisPerSecond;

// Division that rounds down, for instants before 1970 as well.
std::int64_t floorDiv(std::int64_t value, std::int64_t by) { return value >= 0 ? value / by : (value - by + 1) / by; }

void appendTwoDigits(TimeText& text, std::int64_t value) {
    text += static_cast<char>('0' + value / 10 % 10);
    text += static_cast<char>('0' + value % 10);
}

// The clock of the day: hours, minutes, seconds and hundredths.
struct DayClock {
    std::int64_t hours, minutes, seconds, hundredths;
};

DayClock dayClockOf(std::int64_t millis) {
    const std::int64_t ofDay = millis - floorDiv(millis, kMillisPerDay) * kMillisPerDay;
    const std::int64_t seconds = ofDay / kMillisPerSecond;
    return {seconds / 3600, seconds / 60 % 60, seconds % 60, ofDay % kMillisPerSecond / kTickStep};
}

}  // namespace

std::int64_t labelInstantOf(std::int64_t millis, BarPeriod period) {
    const std::int64_t step = period == BarPeriod::Tick     ? kTickStep
                              : period == BarPeriod::Second ? kMillisPerSecond
                                                            : 60 * kMillisPerSecond;
    return floorDiv(millis, step) * step;
}

TimeText labelText(std::int64_t labelInstant, BarPeriod period) {
    const DayClock clock = dayClockOf(labelInstant);
    TimeText text;
    appendTwoDigits(text, clock.hours);
    if (period == BarPeriod::Tick) text += ':';
    appendTwoDigits(text, clock.minutes);
    if (period == BarPeriod::Minute) return text;
    if (period == BarPeriod::Tick) text += ':';
    appendTwoDigits(text, clock.seconds);
    if (period != BarPeriod::Tick) return text;
    text += '.';
    appendTwoDigits(text, clock.hundredths);
    return text;
}

TimeText clockTimeText(std::int64_t labelInstant, BarPeriod period) {
    const DayClock clock = dayClockOf(labelInstant);
    TimeText text;
    appendTwoDigits(text, clock.hours);
    text += ':';
    appendTwoDigits(text, clock.minutes);
    text += ':';
    appendTwoDigits(text, clock.seconds);
    if (period != BarPeriod::Tick) return text;
    text += '.';
    appendTwoDigits(text, clock.hundredths);
    return text;
}

DateText dateText(std::int64_t millis) {
    using namespace std::chrono;
    const year_month_day date{sys_days(days(floorDiv(millis, kMillisPerDay)))};
    const int year = static_cast<int>(date.year());
    const auto month = static_cast<unsigned>(date.month());
    const auto day = static_cast<unsigned>(date.day());
    DateText text = "00000000";
    for (int i = 3, rest = year; i >= 0; --i, rest /= 10)
        text[static_cast<std::size_t>(i)] = static_cast<char>('0' + rest % 10);
    text[4] = static_cast<char>('0' + month / 10);
    text[5] = static_cast<char>('0' + month % 10);
    text[6] = static_cast<char>('0' + day / 10);
    text[7] = static_cast<char>('0' + day % 10);
    return text;
}

}  // namespace tickora
