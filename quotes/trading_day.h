#pragma once
// The date of every trade, on feeds whose sessions run past midnight or
// round the clock. The day follows the trades: a trade time more than 12
// hours before the latest one (23:59:58, then 00:00:03) starts the next
// day, and one more than 12 hours after it (23:59:59 that arrives after
// 00:00:03) is a late trade of the day before. The exchange's clock moves
// the latest time on as well, so that a run left on overnight dates the
// next morning's trades anew; it never moves it back, so a replayed day
// keeps the dates of its own trade times. Update thread only.

#include "platform/clock.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tickora {

class TradingDay {
public:
    struct Placed {
        const std::string& date;  // YYYYMMDD
        std::int64_t instant;     // seconds, counted on across days
    };

    TradingDay() : TradingDay(platform::LocalTime{}) {}
    // Starts at the exchange's time.
    explicit TradingDay(const platform::LocalTime& exchangeNow);

    // The exchange's clock at a refresh.
    void clockAt(const platform::LocalTime& exchangeNow);
    // The date of a trade at `normalTime` (HH:MM:SS).
    Placed place(std::string_view normalTime);
    // The day of the latest trade or clock reading.
    const std::string& date() const { return date_; }

private:
    void moveTo(std::int64_t instant);

    std::int64_t latest_ = 0;  // the instant of the latest trade or clock reading
    std::int64_t day_ = 0;     // days since 1970-01-01 of latest_
    std::string date_;
    std::string dayBefore_;
};

}  // namespace tickora
