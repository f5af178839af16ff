#pragma once
// A record's identity in numbers, and the texts every output derives from
// it. The fold gives each record the instant its label stands for, in
// milliseconds on the exchange's own clock (its date and time of day read
// as if they were UTC, counted from 1970-01-01): a tick's own instant to
// the hundredth, the start of a second's or a minute's bar. The label, the
// store's time and the desk payload's time are all made from that number;
// nothing reads a label back.

#include <cstdint>

#include "config/bar_period.h"
#include "quotes/short_text.h"

namespace tickora {

inline constexpr std::int64_t kMillisPerSecond = 1000;
// A tick's label resolves hundredths of a second.
inline constexpr std::int64_t kTickStep = 10;

// The second of an instant in milliseconds, before 1970 as well.
constexpr std::int64_t secondOf(std::int64_t millis) {
    return millis >= 0 ? millis / kMillisPerSecond : (millis - kMillisPerSecond + 1) / kMillisPerSecond;
}

// The instant a record of `period` is labelled with, for a trade at `millis`.
std::int64_t labelInstantOf(std::int64_t millis, BarPeriod period);
// The label: HH:MM:SS.hh of a tick, HHMMSS of a second's bar, HHMM of a minute's.
TimeText labelText(std::int64_t labelInstant, BarPeriod period);
// The clock time HH:MM:SS, followed for a tick by its hundredths (.hh).
TimeText clockTimeText(std::int64_t labelInstant, BarPeriod period);
// The date YYYYMMDD of an instant.
DateText dateText(std::int64_t millis);

}  // namespace tickora
