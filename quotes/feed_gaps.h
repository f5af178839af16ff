#pragma once
// The holes in the records of a day: spans in which the whole feed, or one
// scrip, has no records although the market traded. Every span runs from
// the last trade before it to the first trade after it, in the exchange's
// trade times (instants of the trading day, counted on across midnight),
// so that it names exactly the bars a chart lacks:
// - the RTD server lost: from the feed's last trade until its first trade
//   after the loss;
// - Tickora not running: from the last record of the previous run until
//   this run's first trade, when that trade is of the same day;
// - a silent scrip: from its last trade until its next one, when the rest of
//   the feed traded on, without a pause of its own, for more than the
//   threshold in between.
// A gap is closed by the trade that ends it, or by the stop of the run.
// Guarded by the BarBook's barLock, like the bar tables.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tickora {

enum class GapReason { ServerLost, NotRunning, Silent };

struct Gap {
    static constexpr std::int32_t kWholeFeed = -1;
    std::int32_t scrip = kWholeFeed;  // the scrip index, or kWholeFeed
    std::int64_t from = 0;  // instants of the trading day
    std::int64_t to = 0;
    GapReason reason = GapReason::ServerLost;
    friend bool operator==(const Gap&, const Gap&) = default;
};

class FeedGaps {
public:
    // `silentThreshold` in seconds; 0 or less: silent scrips are not watched.
    explicit FeedGaps(std::size_t scripCount = 0, int silentThreshold = 0);

    // The previous run wrote its last record at `lastRecord`.
    void previousRunEnded(std::int64_t lastRecord);
    // The server is gone; `now` (the exchange's clock) starts the gap when
    // the feed has not traded yet in this run.
    void serverLost(std::int64_t now);
    // A trade committed for the scrip, at its trade time.
    void traded(std::size_t scrip, std::int64_t time);
    // The run stops at `now` (the exchange's clock): a lost server's gap ends
    // there, a silent scrip's at the feed's last trade. The gap of a run
    // that has not traded yet is left to the next run, whose first trade
    // ends it.
    void stop(std::int64_t now);

    // The gaps closed since the last call, in the order they closed.
    std::vector<Gap> takeClosed();

private:
    struct Silence {
        std::optional<std::int64_t> lastTrade;
        bool beyondThreshold = false;  // seen so before a pause of the whole feed
    };
    struct OpenGap {
        std::int64_t from;
        GapReason reason;
    };

    void closeFeedGaps(std::int64_t time);
    // How long the rest of the feed has traded since a scrip's last trade,
    // without a pause of its own longer than the threshold.
    std::int64_t tradedThrough(std::int64_t lastTrade) const;
    bool silentTooLong(const Silence& silence) const;
    void feedTraded(std::int64_t time);

    int silentThreshold_;
    std::vector<Silence> scrips_;
    std::optional<std::int64_t> feedLast_;  // the feed's latest trade time
    std::int64_t feedActiveSince_ = 0;  // the first trade after the feed's last pause
    std::vector<OpenGap> open_;  // the whole feed's
    std::vector<Gap> closed_;
};

}  // namespace tickora
