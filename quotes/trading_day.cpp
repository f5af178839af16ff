#include "quotes/trading_day.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "quotes/record_label.h"
#include "quotes/trade_time.h"

namespace tickora {
namespace {

using namespace std::chrono;

constexpr std::int64_t kDay = 24 * 3600;
constexpr std::int64_t kHalfDay = kDay / 2;
// How far ahead of the exchange's clock a trade it places may be.
constexpr std::int64_t kClockAhead = 6 * 3600;

std::int64_t instantOf(const platform::LocalTime& time) {
    return floor<seconds>(platform::onPlainClock(time)).time_since_epoch().count();
}

// Days count from 1970, well inside the range of dates.
std::int64_t dayOf(std::int64_t instant) { return instant >= 0 ? instant / kDay : (instant - kDay + 1) / kDay; }

// The date of a day counted from 1970.
DateText dateOfDay(std::int64_t dayNumber) { return dateText(dayNumber * kDay * kMillisPerSecond); }

}  // namespace

std::int64_t tradingInstant(const platform::LocalTime& exchangeTime) { return instantOf(exchangeTime); }

std::optional<std::int64_t> tradingInstant(std::string_view date, int secondsOfDay) {
    if (date.size() != 8) return std::nullopt;
    int digits[8];
    for (std::size_t i = 0; i < 8; ++i) {
        if (date[i] < '0' || date[i] > '9') return std::nullopt;
        digits[i] = date[i] - '0';
    }
    const year_month_day day{year(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3]),
                             month(static_cast<unsigned>(digits[4] * 10 + digits[5])),
                             std::chrono::day(static_cast<unsigned>(digits[6] * 10 + digits[7]))};
    if (!day.ok()) return std::nullopt;
    return sys_days(day).time_since_epoch().count() * kDay + secondsOfDay;
}

std::string dateOfInstant(std::int64_t instant) { return dateOfDay(dayOf(instant)).str(); }

int secondsOfInstant(std::int64_t instant) { return static_cast<int>(instant - dayOf(instant) * kDay); }

bool sameDay(std::int64_t a, std::int64_t b) { return dayOf(a) == dayOf(b); }

TradingDay::TradingDay(const platform::LocalTime& exchangeNow) : clock_(instantOf(exchangeNow)) {
    setDate(dayOf(clock_));
}

void TradingDay::clockAt(const platform::LocalTime& exchangeNow) {
    clock_ = std::max(clock_, instantOf(exchangeNow));
    if (byClock()) setDate(dayOf(clock_));
}

bool TradingDay::byClock() const { return !traded_ || clock_ - latestTrade_ > kHalfDay; }

std::int64_t TradingDay::dayOfTrade(std::int64_t seconds) const {
    if (byClock()) {
        const std::int64_t day = dayOf(clock_);
        const std::int64_t instant = day * kDay + seconds;
        if (instant > clock_ + kClockAhead) return day - 1;
        if (instant <= clock_ - (kDay - kClockAhead)) return day + 1;
        return day;
    }
    const std::int64_t day = dayOf(latestTrade_);
    const std::int64_t sinceLatest = seconds - (latestTrade_ - day * kDay);
    if (sinceLatest > kHalfDay) return day - 1;
    return sinceLatest < -kHalfDay ? day + 1 : day;
}

TradingDay::Placed TradingDay::place(std::string_view normalTime) {
    const std::int64_t seconds = secondsOfDay(normalTime);
    const std::int64_t day = dayOfTrade(seconds);
    const std::int64_t instant = day * kDay + seconds;
    if (byClock() || instant > latestTrade_) {
        latestTrade_ = instant;
        traded_ = true;
        setDate(day);
    }
    return {dateOf(day), instant};
}

// date_ is written only when the day changes: a trade of the same day, as
// nearly all are, leaves it alone.
void TradingDay::setDate(std::int64_t day) {
    if (day == dateDay_) return;
    dateDay_ = day;
    date_.assign(dateOf(day));
}

const DateText& TradingDay::dateOf(std::int64_t day) {
    for (int i = 0; i < 2; ++i) {
        if (cachedDays_[i] == day) return cachedDates_[i];
    }
    // Replaces the entry further from this day: a trade's day is the latest
    // one's or its neighbour.
    const int slot = std::abs(cachedDays_[0] - day) > std::abs(cachedDays_[1] - day) ? 0 : 1;
    cachedDays_[slot] = day;
    cachedDates_[slot] = dateOfDay(day);
    return cachedDates_[slot];
}

}  // namespace tickora
