#pragma once
// Folding one refresh's values into the scrips' quotes and bars.

#include <cstdint>
#include <string>
#include <vector>

#include "config/settings.h"
#include "quotes/bar_book.h"
#include "quotes/feed_activity.h"
#include "quotes/pending_quote.h"
#include "quotes/topic_map.h"
#include "quotes/trading_day.h"
#include "quotes/unreadable_values.h"
#include "quotes/value_batch.h"

namespace tickora {

// The update thread's own: every scrip's last topic values and the trading
// day; it writes the bars into the BarBook under its lock and the counts
// into the FeedActivity. The settings and the tables outlive it.
class Accumulator {
public:
    // The trading day starts at the exchange's clock of now.
    Accumulator(const Settings& settings, BarBook& bars, FeedActivity& activity);
    Accumulator(const Accumulator&) = delete;
    Accumulator& operator=(const Accumulator&) = delete;

    // Processes the batch in ascending id order: each value becomes its
    // topic's last value, and a scrip's last traded price commits the
    // scrip's last values into its bar.
    void accumulateBatch(const ValueBatch& batch);

    // The instant each trade of the last batch was given, in the order of
    // the commits: a recording keeps them, so that the trades are given
    // the same labels again when it is played.
    struct GivenTradeTime {
        std::int32_t scrip;
        std::int64_t instant;  // record_label.h
    };
    const std::vector<GivenTradeTime>& givenTradeTimes() const { return givenTradeTimes_; }

    const TopicMap& topicMap() const { return topicMap_; }
    // The day of the latest trade or clock reading.
    const TradingDay& tradingDay() const { return tradingDay_; }

private:
    struct Batch;

    void add(Batch& batch, std::int32_t topicId, const VARIANT& value);
    void addPrice(Batch& batch, std::int32_t g, const VARIANT& value);
    bool takePrice(const Batch& batch, std::int32_t g, const VARIANT& value, Quote& quote, std::int64_t& instant);
    bool restartedDayVolume(std::int32_t g, std::int64_t volumeToday);
    void commit(std::int32_t g, const Quote& p, std::int64_t tradeInstant, bool restarted);
    void showRaw(std::int32_t g, const Quote& p) const;
    void showTick(std::int32_t g, const Quote& p) const;
    void showBar(std::int32_t g, const QuoteBar& cur) const;

    const Settings& settings_;
    BarBook& bars_;
    FeedActivity& activity_;
    const TopicMap topicMap_;
    std::vector<ScripTopics> scripTopics_;
    TradingDay tradingDay_;
    std::vector<GivenTradeTime> givenTradeTimes_;
    UnreadableValues unreadable_;
};

}  // namespace tickora
