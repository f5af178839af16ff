#pragma once
// One scrip's bar and quote, as the update thread builds it and the feeder
// writes it out.

#include <cstdint>
#include <limits>
#include <string>

namespace tickora {

struct QuoteBar {
    double ltp = 0.0;
    std::string time;
    std::string date;  // YYYYMMDD: the day of the bar's trades
    std::int64_t volumeToday = 0;
    std::int64_t oi = 0;
    double high = 0.0;
    double low = std::numeric_limits<double>::infinity();
    double open = 0.0;
    std::int32_t volume = 0;
    double ask = 0.0;
    std::int32_t askQty = 0;
    double bid = 0.0;
    std::int32_t bidQty = 0;
    std::int16_t pending = 0;
};

}  // namespace tickora
