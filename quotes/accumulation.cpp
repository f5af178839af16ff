#include "quotes/accumulation.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

#include "base/console.h"
#include "base/error_log.h"
#include "base/text.h"
#include "platform/clock.h"
#include "quotes/exchange_clock.h"
#include "quotes/record_label.h"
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

// A step back beyond kLateTradeWindowSeconds starts afresh instead of
// being folded into the current bar. Instants of the trading day; 0: no
// commit yet.
bool isLateTrade(std::int64_t trade, std::int64_t committed) {
    return committed != 0 && trade < committed && committed - trade <= kLateTradeWindowSeconds;
}

// A scrip's tick labels rise strictly and are never used twice: a trade
// that would get a label already used, or one before the scrip's last
// (its trade time stayed while the clock's hundredths came round, or it
// came late), takes the next hundredth after the last label. A trade of a
// new session, beyond the late-trade window, starts afresh. `second`: the
// trade's instant in seconds, after the late-trade rule.
std::int64_t nextFreeTickLabel(const ScripTopics& topics, std::int64_t label, std::int64_t second) {
    const bool afresh = topics.committedInstant != 0 && second < topics.committedInstant;
    if (afresh || label > topics.lastTickLabel) return label;
    const std::int64_t next = topics.lastTickLabel + kTickStep;
    assert(next > topics.lastTickLabel && next > label);
    return next;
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
      tradingDay_(exchangeNow(settings)),
      unreadable_(settings.scripCount) {}

void Accumulator::accumulateBatch(const ValueBatch& values) {
    // The market's rules read the exchange's hour.
    const platform::LocalTime now = exchangeNow(settings_);
    tradingDay_.clockAt(now);
    Batch batch{now};
    givenTradeTimes_.clear();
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

// Anything but a time counts as missing: the last one stays, with its
// fraction of a second.
void takeTradeTime(ScripTopics& topics, const VARIANT& value) {
    // Servers send plain times: read where they lie, without a conversion.
    char ascii[kLongestTradeTime];
    if (const std::optional<std::size_t> length = shortAsciiText(value, ascii, sizeof ascii)) {
        assignTradeTime(std::string_view(ascii, *length), topics.latest.time, topics.latestMillis);
        return;
    }
    // Any other text as the code page reads it.
    assignTradeTime(toText(value), topics.latest.time, topics.latestMillis);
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
    // Dropped as a missing value: the field keeps its last one.
    if (unreadable_.drops(g, settings_.scrips[g], entry->field, value)) return;
    ScripTopics& topics = scripTopics_[g];
    Quote& latest = topics.latest;
    switch (entry->field) {
        case TopicField::OI: latest.oi = wholeOf(value); break;
        case TopicField::LTT: takeTradeTime(topics, value); break;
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
    topics.lastTickLabel = quote.instant;
    givenTradeTimes_.push_back({g, topics.takenTradeTime});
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
    instant = placed.instant;
    // A late trade joins the current bar instead of reopening a finished one.
    if (isLateTrade(instant, topics.committedInstant)) instant = topics.committedInstant;
    // The server's own fraction of the second, or the refresh's clock.
    const int millis = topics.latestMillis >= 0 ? topics.latestMillis : batch.exchangeNow.milliseconds;
    const std::int64_t tradeMillis = instant * kMillisPerSecond + millis;
    quote.instant = labelInstantOf(tradeMillis, settings_.barPeriod);
    if (settings_.barPeriod == BarPeriod::Tick) quote.instant = nextFreeTickLabel(topics, quote.instant, instant);
    // The trade's own time: a tick's label, or the trade's hundredth in a bar.
    topics.takenTradeTime =
        settings_.barPeriod == BarPeriod::Tick ? quote.instant : labelInstantOf(tradeMillis, BarPeriod::Tick);
    quote.time = labelText(quote.instant, settings_.barPeriod);
    if (sameDay(secondOf(quote.instant), placed.instant)) {
        quote.date = placed.date;
    } else {
        quote.date = dateText(quote.instant);
    }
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
    const bool newLabel = cur.time.empty() || p.instant != cur.instant;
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
    // Every tick has a label of its own (nextFreeTickLabel): a tick is one
    // trade, and carries the volume of that trade alone.
    assert(!tickMode || newLabel);
    if (restarted) {
        // This trade adds nothing to the bar, which keeps what it had;
        // the bar's later trades count from the new day volume.
        if (newLabel) cur.volume = 0;
        if (!tickMode) prev.volumeToday = p.volumeToday - cur.volume;
    } else if (!tickMode) {
        cur.volume = volumeSince(p.volumeToday, prev.volumeToday);
    } else {
        cur.volume = volumeSince(p.volumeToday, cur.volumeToday);
    }
    // The bar's quote is the trade's: its price, label, day volume, open
    // interest and the best bid and ask.
    static_cast<Quote&>(cur) = p;
    assert(cur.scrip == g);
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
