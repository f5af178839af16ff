#include "store/stored_record.h"

#include "quotes/trade_time.h"
#include "quotes/trading_day.h"

namespace tickora::store {

std::optional<std::int64_t> storedTime(std::string_view date, std::string_view label) {
    const std::optional<int> seconds = secondsOfLabel(label);
    if (!seconds) return std::nullopt;
    const std::optional<std::int64_t> instant = tradingInstant(date, *seconds);
    if (!instant) return std::nullopt;
    // A tick's label carries hundredths after its point.
    const int hundredths = label.size() == 11 ? (label[9] - '0') * 10 + (label[10] - '0') : 0;
    return *instant * 1000 + hundredths * 10;
}

}  // namespace tickora::store
