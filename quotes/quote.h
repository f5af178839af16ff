#pragma once
// A scrip's quote: the last trade with its time, date and day volume, and
// the best bid and ask. The values a commit takes from the scrip's topics,
// and the part of a bar that each commit brings up to date.

#include <cstdint>

#include "quotes/short_text.h"

namespace tickora {

struct Quote {
    double ltp = 0.0;
    // The instant `time` and `date` name, in milliseconds on the exchange's
    // clock (record_label.h): the fold makes the texts from it once, and the
    // outputs take their own forms from it.
    std::int64_t instant = 0;
    TimeText time;
    DateText date;  // YYYYMMDD: the day of the trade
    std::int64_t volumeToday = 0;
    std::int64_t oi = 0;
    double ask = 0.0;
    std::int32_t askQty = 0;
    double bid = 0.0;
    std::int32_t bidQty = 0;
};

}  // namespace tickora
