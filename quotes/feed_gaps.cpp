#include "quotes/feed_gaps.h"

#include <algorithm>
#include <utility>

#include "quotes/trade_time.h"
#include "quotes/trading_day.h"

namespace tickora {

FeedGaps::FeedGaps(std::size_t scripCount, int silentThreshold)
    : silentThreshold_(silentThreshold), scrips_(scripCount) {}

void FeedGaps::previousRunEnded(std::int64_t lastRecord) { open_.push_back({lastRecord, GapReason::NotRunning}); }

void FeedGaps::serverLost(std::int64_t now) {
    // A server lost again before the feed came back widens nothing.
    for (const OpenGap& gap : open_) {
        if (gap.reason == GapReason::ServerLost) return;
    }
    open_.push_back({feedLast_.value_or(now), GapReason::ServerLost});
}

void FeedGaps::traded(std::size_t scrip, std::int64_t time) {
    // A trade time far before the feed's latest is a new session: the
    // feed's times start afresh from it.
    const bool newSession = feedLast_ && *feedLast_ - time > kLateTradeWindowSeconds;
    if (newSession) {
        feedLast_.reset();
        std::fill(scrips_.begin(), scrips_.end(), Silence());
    }
    // A server that comes back, or a run that starts, sends the last trades
    // again: only a later trade ends the feed's gap.
    std::erase_if(open_, [&](const OpenGap& gap) {
        if (time <= gap.from && !newSession) return false;
        // A run of another day is no hole in this day's records.
        if (gap.reason == GapReason::NotRunning && !sameDay(gap.from, time)) return true;
        closed_.push_back({Gap::kWholeFeed, gap.from, time, gap.reason});
        return true;
    });
    Silence& silence = scrips_[scrip];
    if (silentThreshold_ > 0 && silence.lastTrade && time > *silence.lastTrade && silentTooLong(silence)) {
        closed_.push_back({static_cast<std::int32_t>(scrip), *silence.lastTrade, time, GapReason::Silent});
    }
    feedTraded(time);
    silence.lastTrade = time;
    silence.beyondThreshold = false;
}

void FeedGaps::feedTraded(std::int64_t time) {
    if (!feedLast_) {
        feedLast_ = feedActiveSince_ = time;
        return;
    }
    if (time <= *feedLast_) return;
    if (silentThreshold_ > 0 && time - *feedLast_ > silentThreshold_) {
        // The whole feed paused: what the silent scrips had missed before
        // the pause still counts, the pause itself does not.
        for (Silence& silence : scrips_) {
            if (silence.lastTrade && silentTooLong(silence)) silence.beyondThreshold = true;
        }
        feedActiveSince_ = time;
    }
    feedLast_ = time;
}

std::int64_t FeedGaps::tradedThrough(std::int64_t lastTrade) const {
    return *feedLast_ - std::max(lastTrade, feedActiveSince_);
}

bool FeedGaps::silentTooLong(const Silence& silence) const {
    return silence.beyondThreshold || tradedThrough(*silence.lastTrade) > silentThreshold_;
}

void FeedGaps::stop(std::int64_t now) {
    std::erase_if(open_, [&](const OpenGap& gap) {
        if (gap.reason != GapReason::ServerLost) return false;
        closed_.push_back({Gap::kWholeFeed, gap.from, std::max(now, gap.from), gap.reason});
        return true;
    });
    if (silentThreshold_ <= 0) return;
    for (std::size_t i = 0; i < scrips_.size(); ++i) {
        Silence& silence = scrips_[i];
        if (!silence.lastTrade || !silentTooLong(silence)) continue;
        closed_.push_back({static_cast<std::int32_t>(i), *silence.lastTrade, *feedLast_, GapReason::Silent});
        silence.lastTrade.reset();
    }
}

std::vector<Gap> FeedGaps::takeClosed() { return std::exchange(closed_, {}); }

}  // namespace tickora
