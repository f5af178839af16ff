#pragma once
// One scrip's bar and quote, as the update thread builds it and the feeder
// writes it out.

#include <cstdint>
#include <limits>

#include "quotes/quote.h"

namespace tickora {

// The quote of the bar's last trade (`time` the bar's label, `date` the
// day of its trades), with the bar's own values.
struct QuoteBar : Quote {
    // The scrip's index in the settings' scrips: the BarBook's tables hold
    // scrip g's records at g, and the outputs find the scrip by it.
    std::int32_t scrip = -1;
    double high = 0.0;
    double low = std::numeric_limits<double>::infinity();
    double open = 0.0;
    std::int32_t volume = 0;
    std::int16_t pending = 0;
};

}  // namespace tickora
