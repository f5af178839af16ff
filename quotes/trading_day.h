#pragma once
// The date of every trade, on feeds whose sessions run past midnight or
// round the clock. The day follows the trades: a trade time more than 12
// hours before the latest one (23:59:58, then 00:00:03) starts the next
// day, and one more than 12 hours after it (23:59:59 that arrives after
// 00:00:03) is a late trade of the day before. The first trade, and the
// first after the feed has been silent for more than 12 hours (a run left
// on overnight), is placed by the exchange's clock instead: on the day that
// puts it at most 6 hours ahead of the clock and less than 18 hours behind
// it, because a feed sends old trades (a scrip's last trade at connection,
// a replayed day) far more often than trades ahead of the clock. Update
// thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "quotes/short_text.h"

namespace tickora {

// Instants of the trading day: seconds counted on across days from
// 1970-01-01, as TradingDay places trades.
std::int64_t tradingInstant(const platform::LocalTime& exchangeTime);
// A record's date (YYYYMMDD) and seconds of its day; nothing for a date that
// does not read.
std::optional<std::int64_t> tradingInstant(std::string_view date, int secondsOfDay);
std::string dateOfInstant(std::int64_t instant);
int secondsOfInstant(std::int64_t instant);
bool sameDay(std::int64_t a, std::int64_t b);

class TradingDay {
public:
    struct Placed {
        const DateText& date;  // YYYYMMDD, valid until the next place()
        std::int64_t instant;  // seconds, counted on across days
    };

    TradingDay() : TradingDay(platform::LocalTime{}) {}
    // Starts at the exchange's time.
    explicit TradingDay(const platform::LocalTime& exchangeNow);

    // The exchange's clock at a refresh.
    void clockAt(const platform::LocalTime& exchangeNow);
    // The date of a trade at `normalTime` (HH:MM:SS).
    Placed place(std::string_view normalTime);
    // The day of the latest trade, or of the clock when there is none or
    // the feed has been silent for more than 12 hours.
    const std::string& date() const { return date_; }

private:
    // Trades are placed by the clock rather than by the latest trade.
    bool byClock() const;
    std::int64_t dayOfTrade(std::int64_t seconds) const;  // days since 1970-01-01
    const DateText& dateOf(std::int64_t day);
    void setDate(std::int64_t day);

    std::int64_t clock_ = 0;  // the exchange's clock, as an instant
    std::int64_t latestTrade_ = 0;  // the instant of the latest trade
    bool traded_ = false;
    std::string date_;  // date()
    std::int64_t dateDay_ = -1;  // the day date_ holds
    // The texts of the two days last asked for: the day and its neighbour.
    std::int64_t cachedDays_[2] = {-1, -1};
    DateText cachedDates_[2];
};

}  // namespace tickora
