#pragma once
// A test's record with the identity the fold gives one: the instant of a
// date and a clock time, and the label and date made from it.

#include <cstdlib>
#include <string_view>

#include "config/bar_period.h"
#include "quotes/quote.h"
#include "quotes/record_label.h"
#include "quotes/trade_time.h"
#include "quotes/trading_day.h"

namespace tickora::testing {

// `clock`: HH:MM:SS, with up to three digits of the second after a point.
inline void labelAt(Quote& quote, std::string_view date, std::string_view clock, BarPeriod period) {
    TimeText time;
    int millis = -1;
    if (!assignTradeTime(clock, time, millis)) std::abort();
    const auto seconds = tradingInstant(date, secondsOfDay(time));
    if (!seconds) std::abort();
    quote.instant = labelInstantOf(*seconds * kMillisPerSecond + (millis < 0 ? 0 : millis), period);
    quote.time = labelText(quote.instant, period);
    quote.date = date;
}

}  // namespace tickora::testing
