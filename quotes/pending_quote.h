#pragma once
// What a scrip's topics last delivered.

#include <cstdint>
#include <limits>

#include "quotes/quote.h"

namespace tickora {

// A server sends a topic only when it changes, as a spreadsheet cell keeps
// its value until a new one comes: a commit takes the values that a batch
// did not carry from the scrip's last ones. Main thread only.
struct ScripTopics {
    // The last value of each topic; `time` is the last valid trade time
    // (HH:MM:SS), `ltp` the last price taken.
    Quote latest;
    // The milliseconds of the second that the last trade time carried, or
    // -1 when the server sends whole seconds.
    int latestMillis = -1;
    // The trade time and date of the scrip's last commit, as TradingDay's
    // instant (0 before the first commit): a later trade is never labelled
    // before it.
    std::int64_t committedInstant = 0;
    // The day volume of the scrip's last commit, as the current bar holds
    // it: the update thread reads it here without taking barLock.
    std::int64_t committedVolumeToday = 0;
    // The label instant of the scrip's last commit (record_label.h): a tick
    // is never labelled at or before it.
    std::int64_t lastTickLabel = std::numeric_limits<std::int64_t>::min();
    // The time, to the hundredth, that the last price taken was given.
    std::int64_t takenTradeTime = 0;
    // A fall of the day volume has been said for this scrip.
    bool dayVolumeRestartShown = false;
};

}  // namespace tickora
