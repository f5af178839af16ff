#include "quotes/accumulation.h"

#include "base/console.h"
#include "base/error_log.h"
#include "base/text.h"
#include "quotes/worker.h"
#include "platform/clock.h"
#include "quotes/exchange_clock.h"
#include "quotes/trade_time.h"
#include "quotes/value_conversion.h"

#include <cmath>
#include <limits>
#include <utility>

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
    const bool wrapped = last >= 0 && last <= kHigh && volumeToday < 0 && volumeToday >= kLow &&
                         volumeSince(volumeToday, last) >= 0;
    return !wrapped;
}

// The bar label that barPeriod asks for, from a trade time HH:MM:SS.
void applyBarLabel(std::string& time, std::int32_t barPeriod) {
    if (barPeriod == 0) {
        const auto centiseconds = static_cast<int>(platform::clock().milliseconds() / 10);
        time += '.';
        time += static_cast<char>('0' + centiseconds / 10);
        time += static_cast<char>('0' + centiseconds % 10);
        return;
    }
    time.erase(2, 1);
    if (barPeriod == 60000) {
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

// A quote that is no number (NaN, infinity) keeps the last one.
void keepIfFinite(double& into, double value) {
    if (std::isfinite(value)) into = value;
}

class Accumulator {
public:
    // `exchangeNow`: the exchange's clock at this batch.
    Accumulator(Worker& worker, const platform::LocalTime& exchangeNow)
        : worker_(worker), settings_(worker.settings), exchangeNow_(exchangeNow) {}

    void add(std::int32_t topicId, const VARIANT& value) {
        const auto entry = worker_.topicMap.lookup(topicId);
        if (!entry) return;  // an id no scrip owns: skipped
        const std::int32_t g = entry->scripIndex;
        if (g != batchScrip_) {
            batchScrip_ = g;
            volumeInBatch_ = false;
        }
        PendingQuote& latest = worker_.scripTopics[g].latest;
        switch (entry->field) {
            case TopicField::OI: latest.oi = toInt64(value); break;
            case TopicField::LTT: takeTradeTime(worker_.scripTopics[g], value); break;
            case TopicField::VolumeToday:
                latest.volumeToday = toInt64(value);
                volumeInBatch_ = true;
                break;
            case TopicField::Bid: keepIfFinite(latest.bid, toDouble(value)); break;
            case TopicField::Ask: keepIfFinite(latest.ask, toDouble(value)); break;
            case TopicField::BidQty: latest.bidQty = static_cast<std::int32_t>(toInt64(value)); break;
            case TopicField::AskQty: latest.askQty = static_cast<std::int32_t>(toInt64(value)); break;
            case TopicField::LTP: {
                PendingQuote quote;
                std::string tradeTime;
                std::int64_t instant = 0;
                if (!takePrice(g, value, quote, tradeTime, instant)) return;
                if (settings_.viewTicData == 1) showTick(g, quote);
                commit(g, quote, tradeTime, restartedDayVolume(g, quote.volumeToday));
                ScripTopics& topics = worker_.scripTopics[g];
                topics.committedTime = std::move(tradeTime);
                topics.committedDate = quote.date;
                topics.committedInstant = instant;
                topics.committedVolumeToday = quote.volumeToday;
                ++commits_;
                return;
            }
        }
        if (settings_.viewTicData == 1) showTick(g, latest);
    }

    std::uint64_t commits() const { return commits_; }

private:
    static void takeTradeTime(ScripTopics& topics, const VARIANT& value) {
        const bool text = value.vt == VT_BSTR && value.bstrVal;
        const std::basic_string_view<OLECHAR> incoming(text ? value.bstrVal : nullptr, text ? SysStringLen(value.bstrVal) : 0);
        if (text && topics.lastTimeText == incoming) return;  // the same text as before: the same result
        // Anything but a time counts as missing: the last one stays.
        if (auto time = normalTradeTime(toText(value))) topics.latest.time = std::move(*time);
        topics.lastTimeText.assign(incoming);
    }

    // The price steps: the quote to commit from the scrip's last values, with
    // its trade time and instant before labelling, or false when the price
    // is dropped.
    bool takePrice(std::int32_t g, const VARIANT& value, PendingQuote& quote, std::string& tradeTime,
                   std::int64_t& instant) {
        const std::optional<double> price = toPrice(value);
        if (!price) return false;
        ScripTopics& topics = worker_.scripTopics[g];
        quote = topics.latest;
        quote.ltp = *price;
        if (worker_.currentHour == "09" && quote.time.compare(0, 2, "15") == 0) return false;
        quote.ltp *= settings_.scrips[g].ltpMultiplier;
        if (!std::isfinite(quote.ltp)) return false;
        topics.latest.ltp = quote.ltp;
        // The exchange's clock labels a trade only until the scrip's first
        // trade time arrives.
        if (quote.time.empty()) quote.time = formatTime(exchangeNow_.calendar, "%H:%M:%S");
        const TradingDay::Placed placed = worker_.tradingDay.place(quote.time);
        quote.date = placed.date;
        instant = placed.instant;
        // A late trade joins the current bar instead of reopening a finished one.
        if (isLateTrade(instant, topics.committedInstant)) {
            quote.time = topics.committedTime;
            quote.date = topics.committedDate;
            instant = topics.committedInstant;
        }
        tradeTime = quote.time;
        applyBarLabel(quote.time, settings_.barPeriod);
        if (settings_.viewRawData == 1) showRaw(g, quote);
        return !volumeInBatch_ || quote.volumeToday == 0 || quote.volumeToday != topics.committedVolumeToday;
    }

    // The scrip's day volume fell: said the first time for each scrip.
    bool restartedDayVolume(std::int32_t g, std::int64_t volumeToday) {
        ScripTopics& topics = worker_.scripTopics[g];
        if (!dayVolumeRestarted(volumeToday, topics.committedVolumeToday)) return false;
        if (!std::exchange(topics.dayVolumeRestartShown, true)) {
            logError(Text("Day volume restarted - ") << settings_.scrips[g].ticker << " " << topics.committedVolumeToday
                                                     << " -> " << volumeToday);
        }
        return true;
    }

    // `restarted`: the day volume is a new count, the reference from now on.
    void commit(std::int32_t g, const PendingQuote& p, const std::string& tradeTime, bool restarted) {
        worker_.idleTicks.store(0);
        if (!worker_.rtdActiveShown.exchange(true)) writeConsoleStatus(Text("RTD Active") << kStatusPadding);

        platform::LockGuard lock(worker_.barLock);
        worker_.feedGaps.traded(static_cast<std::size_t>(g), secondsOfDay(tradeTime));
        QuoteBar& cur = worker_.currentBars[g];
        QuoteBar& prev = worker_.previousBars[g];
        const bool tickMode = settings_.barPeriod == 0;
        const bool newLabel = p.time != cur.time || p.date != cur.date;
        if (newLabel) {
            if (cur.pending == 1) {
                // The feeder has not written the bar before either: it waits
                // behind, so that no finished record is lost.
                if (prev.pending == 1) worker_.unwrittenBars.keep(static_cast<std::size_t>(g), prev);
                prev = cur;
            } else {
                prev.time = cur.time;
                prev.volumeToday = cur.volumeToday;
            }
            const bool unseededOpening = p.time.starts_with("0915") && !settings_.scrips[g].topicName.starts_with("mcx");
            if (p.volumeToday != 0 && prev.volumeToday == 0 && !unseededOpening) {
                prev.volumeToday = p.volumeToday;
                cur.volumeToday = p.volumeToday;
            }
            cur.ltp = cur.open = cur.high = cur.low = p.ltp;
            cur.time = p.time;
            cur.date = p.date;
            cur.oi = p.oi;
        } else {
            cur.ltp = p.ltp;
            cur.oi = p.oi;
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
        } else if (newLabel || (cur.pending == 0 && settings_.client == "NT")) {
            // NTDirect takes every call as trades of their own: a tick it
            // was given already is not given again.
            cur.volume = volumeSince(p.volumeToday, cur.volumeToday);
        } else {
            // Trades in one hundredth share one line, which the charting
            // application keeps once per time stamp: the line carries them all.
            cur.volume += volumeSince(p.volumeToday, cur.volumeToday);
        }
        cur.volumeToday = p.volumeToday;
        cur.bid = p.bid;
        cur.ask = p.ask;
        cur.bidQty = p.bidQty;
        cur.askQty = p.askQty;
        cur.pending = 1;
        if (settings_.viewBarData == 1) showBar(g, cur);
    }

    void showRaw(std::int32_t g, const PendingQuote& p) const {
        writeConsole(Text("\n") << g << "- " << settings_.scrips[g].topicName << ","
                                << "LTT- " << p.time << "," << "LTP- " << p.ltp << ","
                                << "N_Vtd- " << p.volumeToday << "," << "C_Vtd- " << worker_.scripTopics[g].committedVolumeToday
                                << "," << "OI- " << p.oi << "," << "B- " << p.bid << "," << "A- " << p.ask << ","
                                << "Bq- " << p.bidQty << "," << "Aq- " << p.askQty << ",");
    }

    void showTick(std::int32_t g, const PendingQuote& p) const {
        writeConsole(Text("\n") << g << " - " << settings_.scrips[g].topicName << ", "
                                << "LTT - " << p.time << ", " << "LTP - " << p.ltp << ", "
                                << "Vol_today - " << p.volumeToday << ", " << "OI - " << p.oi << " "
                                << "B- " << p.bid << "," << "A- " << p.ask << "," << "Bq- " << p.bidQty << ","
                                << "Aq- " << p.askQty << ",");
    }

    void showBar(std::int32_t g, const QuoteBar& cur) const {
        writeConsole(Text("\n") << g << " - " << settings_.scrips[g].ticker << " "
                                << "LTT- " << cur.time << ", " << "LTP- " << cur.ltp << ", "
                                << "Vol- " << cur.volume << ", " << "OI- " << cur.oi << ", " << "B - " << cur.bid << ", "
                                << "A - " << cur.ask << ", " << "Bq - " << cur.bidQty << ", " << "Aq - " << cur.askQty
                                << ", ");
    }

    Worker& worker_;
    const Settings& settings_;
    const platform::LocalTime& exchangeNow_;
    std::int32_t batchScrip_ = -1;
    bool volumeInBatch_ = false;  // the batch carried the day volume of batchScrip_
    std::uint64_t commits_ = 0;
};

}  // namespace

void accumulateBatch(Worker& worker, const ValueBatch& batch) {
    // The market's rules read the exchange's hour.
    const platform::LocalTime now = exchangeNow(worker.settings);
    worker.currentHour = formatTime(now.calendar, "%H");
    worker.tradingDay.clockAt(now);
    Accumulator accumulator(worker, now);
    for (const BatchEntry& entry : batch) accumulator.add(entry.topicId, entry.value.get());
    worker.valuesReceived.fetch_add(batch.size(), std::memory_order_relaxed);
    worker.ticksCommitted.fetch_add(accumulator.commits(), std::memory_order_relaxed);
}

}  // namespace tickora
