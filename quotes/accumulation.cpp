#include "quotes/accumulation.h"

#include <cmath>
#include <limits>
#include <utility>

#include "base/console.h"
#include "base/error_log.h"
#include "base/text.h"
#include "platform/clock.h"
#include "quotes/exchange_clock.h"
#include "quotes/trade_time.h"
#include "quotes/value_conversion.h"

namespace tickora {
namespace {

// The day volume minus a reference, in 32-bit two's-complement arithmetic.
std::int32_t volumeSince(std::int64_t volumeToday, std::int64_t reference) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(volumeToday) - static_cast<std::uint32_t>(reference));
}

// A day volume that falls is a count started again (a server made again,
// a new day's feed), with one exception: a 32-bit counter that runs past
// 2^31 comes back negative, and the 32-bit difference counts on through it
// (as it does through 2^32 for a count that keeps 64 bits).
bool dayVolumeRestarted(std::int64_t volumeToday, std::int64_t last) {
    if (volumeToday >= last) return false;
    constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
    const bool wrapped =
        last >= 0 && last <= kHigh && volumeToday < 0 && volumeToday >= kLow && volumeSince(volumeToday, last) >= 0;
    return !wrapped;
}

// The bar label that barPeriod asks for, from a trade time HH:MM:SS; a
// tick's hundredths are those of the refresh's clock reading.
void applyBarLabel(TimeText& time, BarPeriod barPeriod, int milliseconds) {
    if (barPeriod == BarPeriod::Tick) {
        const int centiseconds = milliseconds / 10;
        time += '.';
        time += static_cast<char>('0' + centiseconds / 10);
        time += static_cast<char>('0' + centiseconds % 10);
        return;
    }
    time.erase(2, 1);
    if (barPeriod == BarPeriod::Minute) {
        time.erase(4);
    } else {
        time.erase(4, 1);
    }
}

// A step back beyond kLateTradeWindowSeconds starts afresh instead of
// being folded into the current bar. Instants of the trading day; 0: no
// commit yet.
bool isLateTrade(std::int64_t trade, std::int64_t committed) {
    return committed != 0 && trade < committed && committed - trade <= kLateTradeWindowSeconds;
}

// The morning check: the exchange's sessions have not reached 15:00 by its
// hour 09, so a trade time of 15:xx then is the last session's close, which
// servers repeat before the opening; it would open a bar of yesterday.
bool isLastSessionsClose(const platform::LocalTime& exchangeNow, std::string_view tradeTime) {
    return exchangeNow.calendar.tm_hour == 9 && tradeTime.starts_with("15");
}

// The opening seed: a scrip's first bar counts its volume from the day
// volume it first sees, except the bar of the equity market's opening
// (09:15): the day volume there is the opening's own trades. Commodity
// scrips ("mcx") trade from earlier, so theirs is seeded all the same.
bool isUnseededOpening(std::string_view label, std::string_view topicName) {
    return label.starts_with("0915") && !topicName.starts_with("mcx");
}

// A quote that is no number (NaN, infinity) keeps the last one.
void keepIfFinite(double& into, double value) {
    if (std::isfinite(value)) into = value;
}

}  // namespace

// One batch's pass: the exchange's clock at the batch, and what the batch
// carried so far.
struct Accumulator::Batch {
    const platform::LocalTime& exchangeNow;
    std::int32_t scrip = -1;
    bool volumeInBatch = false;  // the batch carried the day volume of `scrip`
    std::uint64_t commits = 0;
};

Accumulator::Accumulator(const Settings& settings, BarBook& bars, FeedActivity& activity)
    : settings_(settings),
      bars_(bars),
      activity_(activity),
      topicMap_(settings.scripCount),
      scripTopics_(static_cast<std::size_t>(settings.scripCount)),
      tradingDay_(exchangeNow(settings)) {}

void Accumulator::accumulateBatch(const ValueBatch& values) {
    // The market's rules read the exchange's hour.
    const platform::LocalTime now = exchangeNow(settings_);
    tradingDay_.clockAt(now);
    Batch batch{now};
    for (const BatchEntry& entry : values) add(batch, entry.topicId, entry.value.get());
    activity_.valuesReceived.fetch_add(values.size(), std::memory_order_relaxed);
    activity_.ticksCommitted.fetch_add(batch.commits, std::memory_order_relaxed);
    // A trade ends the feed's idle count: once for the batch's trades.
    if (batch.commits != 0) activity_.idleTicks.store(0);
}

namespace {

// The values servers send most, read without a call.
std::int64_t wholeOf(const VARIANT& value) { return value.vt == VT_I4 ? value.lVal : toInt64(value); }
double realOf(const VARIANT& value) { return value.vt == VT_R8 ? value.dblVal : toDouble(value); }

// Anything but a time counts as missing: the last one stays.
void takeTradeTime(Quote& latest, const VARIANT& value) {
    // Servers send plain times: read where they lie, without a conversion.
    char ascii[8];
    if (const std::optional<std::size_t> length = shortAsciiText(value, ascii, sizeof ascii)) {
        assignNormalTradeTime(std::string_view(ascii, *length), latest.time);
        return;
    }
    // Any other text as the code page reads it.
    if (auto time = normalTradeTime(toText(value))) latest.time = *time;
}

}  // namespace

void Accumulator::add(Batch& batch, std::int32_t topicId, const VARIANT& value) {
    const auto entry = topicMap_.lookup(topicId);
    if (!entry) return;  // an id no scrip owns: skipped
    const std::int32_t g = entry->scripIndex;
    if (g != batch.scrip) {
        batch.scrip = g;
        batch.volumeInBatch = false;
    }
    Quote& latest = scripTopics_[g].latest;
    switch (entry->field) {
        case TopicField::OI: latest.oi = wholeOf(value); break;
        case TopicField::LTT: takeTradeTime(latest, value); break;
        case TopicField::VolumeToday:
            latest.volumeToday = wholeOf(value);
            batch.volumeInBatch = true;
            break;
        case TopicField::Bid: keepIfFinite(latest.bid, realOf(value)); break;
        case TopicField::Ask: keepIfFinite(latest.ask, realOf(value)); break;
        case TopicField::BidQty: latest.bidQty = static_cast<std::int32_t>(wholeOf(value)); break;
        case TopicField::AskQty: latest.askQty = static_cast<std::int32_t>(wholeOf(value)); break;
        case TopicField::LTP: addPrice(batch, g, value); return;
    }
    if (settings_.viewTicData == 1) showTick(g, latest);
}

void Accumulator::addPrice(Batch& batch, std::int32_t g, const VARIANT& value) {
    Quote quote;
    std::int64_t instant = 0;
    if (!takePrice(batch, g, value, quote, instant)) return;
    if (settings_.viewTicData == 1) showTick(g, quote);
    commit(g, quote, instant, restartedDayVolume(g, quote.volumeToday));
    ScripTopics& topics = scripTopics_[g];
    topics.committedInstant = instant;
    topics.committedVolumeToday = quote.volumeToday;
    ++batch.commits;
}

// The price steps: the quote to commit from the scrip's last values, with
// its trade's instant, or false when the price is dropped.
bool Accumulator::takePrice(const Batch& batch, std::int32_t g, const VARIANT& value, Quote& quote,
                            std::int64_t& instant) {
    const std::optional<double> price = toPrice(value);
    if (!price) return false;
    ScripTopics& topics = scripTopics_[g];
    quote = topics.latest;
    quote.ltp = *price;
    if (isLastSessionsClose(batch.exchangeNow, quote.time)) return false;
    quote.ltp *= settings_.scrips[g].ltpMultiplier;
    if (!std::isfinite(quote.ltp)) return false;
    topics.latest.ltp = quote.ltp;
    // The exchange's clock labels a trade only until the scrip's first
    // trade time arrives.
    if (quote.time.empty()) quote.time = platform::formatTime(batch.exchangeNow.calendar, "%H:%M:%S");
    const TradingDay::Placed placed = tradingDay_.place(quote.time);
    quote.date = placed.date;
    instant = placed.instant;
    // A late trade joins the current bar instead of reopening a finished one.
    if (isLateTrade(instant, topics.committedInstant)) {
        instant = topics.committedInstant;
        quote.time = timeOfDay(secondsOfInstant(instant));
        quote.date = dateOfInstant(instant);
    }
    applyBarLabel(quote.time, settings_.barPeriod, batch.exchangeNow.milliseconds);
    if (settings_.viewRawData == 1) showRaw(g, quote);
    return !batch.volumeInBatch || quote.volumeToday == 0 || quote.volumeToday != topics.committedVolumeToday;
}

// The scrip's day volume fell: said the first time for each scrip.
bool Accumulator::restartedDayVolume(std::int32_t g, std::int64_t volumeToday) {
    ScripTopics& topics = scripTopics_[g];
    if (!dayVolumeRestarted(volumeToday, topics.committedVolumeToday)) return false;
    if (!std::exchange(topics.dayVolumeRestartShown, true)) {
        logError(Text("Day volume restarted - ")
                 << settings_.scrips[g].ticker << " " << topics.committedVolumeToday << " -> " << volumeToday);
    }
    return true;
}

// `restarted`: the day volume is a new count, the reference from now on.
void Accumulator::commit(std::int32_t g, const Quote& p, std::int64_t tradeInstant, bool restarted) {
    // Said once until the feeder finds the feed inactive again: a load,
    // not a write, for every trade after the first.
    if (!activity_.rtdActiveShown.load(std::memory_order_relaxed) && !activity_.rtdActiveShown.exchange(true)) {
        writeConsoleStatus("RTD Active");
    }

    const auto scrip = static_cast<std::size_t>(g);
    platform::LockGuard lock(bars_.barLock);
    bars_.feedGaps.traded(scrip, tradeInstant);
    QuoteBar& cur = bars_.currentBars[scrip];
    QuoteBar& prev = bars_.previousBars[scrip];
    const bool tickMode = settings_.barPeriod == BarPeriod::Tick;
    const bool newLabel = p.time != cur.time || p.date != cur.date;
    if (newLabel) {
        bars_.finishCurrent(scrip);
        if (p.volumeToday != 0 && prev.volumeToday == 0 && !isUnseededOpening(p.time, settings_.scrips[g].topicName)) {
            prev.volumeToday = p.volumeToday;
            cur.volumeToday = p.volumeToday;
        }
        cur.open = cur.high = cur.low = p.ltp;
    } else {
        if (p.ltp > cur.high) cur.high = p.ltp;
        if (p.ltp < cur.low) cur.low = p.ltp;
    }
    if (restarted) {
        // This trade adds nothing to the bar, which keeps what it had;
        // the bar's later trades count from the new day volume.
        if (newLabel) cur.volume = 0;
        if (!tickMode) prev.volumeToday = p.volumeToday - cur.volume;
    } else if (!tickMode) {
        cur.volume = volumeSince(p.volumeToday, prev.volumeToday);
    } else if (newLabel || (cur.pending == 0 && settings_.ntDirectClient())) {
        // NTDirect takes every call as trades of their own: a tick it
        // was given already is not given again.
        cur.volume = volumeSince(p.volumeToday, cur.volumeToday);
    } else {
        // Trades in one hundredth share one line, which the charting
        // application keeps once per time stamp: the line carries them all.
        cur.volume += volumeSince(p.volumeToday, cur.volumeToday);
    }
    // The bar's quote is the trade's: its price, label, day volume, open
    // interest and the best bid and ask.
    static_cast<Quote&>(cur) = p;
    cur.pending = 1;
    if (settings_.viewBarData == 1) showBar(g, cur);
}

void Accumulator::showRaw(std::int32_t g, const Quote& p) const {
    writeConsole(Text("\n") << g << "- " << settings_.scrips[g].topicName << ","
                            << "LTT- " << p.time << ","
                            << "LTP- " << p.ltp << ","
                            << "N_Vtd- " << p.volumeToday << ","
                            << "C_Vtd- " << scripTopics_[g].committedVolumeToday << ","
                            << "OI- " << p.oi << ","
                            << "B- " << p.bid << ","
                            << "A- " << p.ask << ","
                            << "Bq- " << p.bidQty << ","
                            << "Aq- " << p.askQty << ",");
}

void Accumulator::showTick(std::int32_t g, const Quote& p) const {
    writeConsole(Text("\n") << g << " - " << settings_.scrips[g].topicName << ", "
                            << "LTT - " << p.time << ", "
                            << "LTP - " << p.ltp << ", "
                            << "Vol_today - " << p.volumeToday << ", "
                            << "OI - " << p.oi << " "
                            << "B- " << p.bid << ","
                            << "A- " << p.ask << ","
                            << "Bq- " << p.bidQty << ","
                            << "Aq- " << p.askQty << ",");
}

void Accumulator::showBar(std::int32_t g, const QuoteBar& cur) const {
    writeConsole(Text("\n") << g << " - " << settings_.scrips[g].ticker << " "
                            << "LTT- " << cur.time << ", "
                            << "LTP- " << cur.ltp << ", "
                            << "Vol- " << cur.volume << ", "
                            << "OI- " << cur.oi << ", "
                            << "B - " << cur.bid << ", "
                            << "A - " << cur.ask << ", "
                            << "Bq - " << cur.bidQty << ", "
                            << "Aq - " << cur.askQty << ", ");
}

}  // namespace tickora
