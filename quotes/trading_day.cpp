#include "quotes/trading_day.h"

#include "quotes/trade_time.h"

#include <chrono>

namespace tickora {
namespace {

using namespace std::chrono;

constexpr std::int64_t kDay = 24 * 3600;
constexpr std::int64_t kHalfDay = kDay / 2;

std::int64_t instantOf(const platform::LocalTime& time) {
    return floor<seconds>(platform::onPlainClock(time)).time_since_epoch().count();
}

// Days count from 1970, well inside the range of dates.
std::int64_t dayOf(std::int64_t instant) { return instant >= 0 ? instant / kDay : (instant - kDay + 1) / kDay; }

std::string dateText(std::int64_t dayNumber) {
    const year_month_day date{sys_days(days(dayNumber))};
    const int y = static_cast<int>(date.year());
    const auto m = static_cast<unsigned>(date.month());
    const auto d = static_cast<unsigned>(date.day());
    std::string text(8, '0');
    for (int i = 3, rest = y; i >= 0; --i, rest /= 10) text[static_cast<std::size_t>(i)] = static_cast<char>('0' + rest % 10);
    text[4] = static_cast<char>('0' + m / 10);
    text[5] = static_cast<char>('0' + m % 10);
    text[6] = static_cast<char>('0' + d / 10);
    text[7] = static_cast<char>('0' + d % 10);
    return text;
}

}  // namespace

TradingDay::TradingDay(const platform::LocalTime& exchangeNow) : latest_(instantOf(exchangeNow)), day_(dayOf(latest_)) {
    date_ = dateText(day_);
    dayBefore_ = dateText(day_ - 1);
}

void TradingDay::clockAt(const platform::LocalTime& exchangeNow) {
    const std::int64_t now = instantOf(exchangeNow);
    if (now > latest_) moveTo(now);
}

TradingDay::Placed TradingDay::place(std::string_view normalTime) {
    const std::int64_t seconds = secondsOfDay(normalTime);
    const std::int64_t sinceLatest = seconds - (latest_ - day_ * kDay);
    if (sinceLatest > kHalfDay) return {dayBefore_, (day_ - 1) * kDay + seconds};
    const std::int64_t instant = (sinceLatest < -kHalfDay ? day_ + 1 : day_) * kDay + seconds;
    if (instant > latest_) moveTo(instant);
    return {date_, instant};
}

void TradingDay::moveTo(std::int64_t instant) {
    latest_ = instant;
    const std::int64_t day = dayOf(instant);
    if (day == day_) return;
    day_ = day;
    date_ = dateText(day);
    dayBefore_ = dateText(day - 1);
}

}  // namespace tickora
