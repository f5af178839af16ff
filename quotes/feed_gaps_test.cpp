#include "quotes/feed_gaps.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

#include "quotes/trade_time.h"
#include "quotes/trading_day.h"

namespace tickora {
namespace {

constexpr std::int32_t kFeed = Gap::kWholeFeed;

int at(const std::string& time) { return secondsOfDay(time); }

// What happens to the feed, in order.
struct Event {
    enum Kind { Trade, Lost, PreviousRun, Stop } kind;
    std::size_t scrip;
    std::string time;
};
using Events = std::vector<Event>;

Events trade(std::size_t scrip, const std::string& time) { return {{Event::Trade, scrip, time}}; }
Events lost(const std::string& now) { return {{Event::Lost, 0, now}}; }
Events previousRun(const std::string& lastRecord) { return {{Event::PreviousRun, 0, lastRecord}}; }
Events stop(const std::string& now) { return {{Event::Stop, 0, now}}; }
// The scrip trades every second over [from, to].
Events busy(std::size_t scrip, const std::string& from, const std::string& to) {
    Events events;
    for (int t = at(from); t <= at(to); ++t) events.push_back({Event::Trade, scrip, timeOfDay(t)});
    return events;
}
Events then(std::initializer_list<Events> parts) {
    Events all;
    for (const Events& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<Gap> play(const Events& events, int threshold = 10) {
    FeedGaps gaps(3, threshold);
    for (const Event& event : events) {
        switch (event.kind) {
            case Event::Trade: gaps.traded(event.scrip, at(event.time)); break;
            case Event::Lost: gaps.serverLost(at(event.time)); break;
            case Event::PreviousRun: gaps.previousRunEnded(at(event.time)); break;
            case Event::Stop: gaps.stop(at(event.time)); break;
        }
    }
    return gaps.takeClosed();
}

Gap gap(std::int32_t scrip, const std::string& from, const std::string& to, GapReason reason) {
    return {scrip, at(from), at(to), reason};
}

TEST(FeedGaps, EachHoleRunsFromTheLastTradeBeforeItToTheFirstAfter) {
    const struct {
        const char* name;
        Events events;
        std::vector<Gap> expected;
    } cases[] = {
        {"a lost server: from the feed's last trade to its first new one; trades sent again do not end it",
         then({trade(0, "11:00:02"), trade(1, "11:00:04"), lost("11:00:20"), trade(1, "11:00:04"),
               trade(0, "11:00:31")}),
         {gap(kFeed, "11:00:04", "11:00:31", GapReason::ServerLost)}},
        {"a server lost before any trade, and again: one gap from the first loss",
         then({lost("09:10:00"), lost("09:10:30"), trade(0, "09:15:01")}),
         {gap(kFeed, "09:10:00", "09:15:01", GapReason::ServerLost)}},
        {"a server still lost at the stop: the gap ends there",
         then({trade(0, "11:00:02"), lost("11:00:20"), stop("11:01:00")}),
         {gap(kFeed, "11:00:02", "11:01:00", GapReason::ServerLost)}},
        {"the previous run of the day: from its last record to the first later trade",
         then({previousRun("11:00:04"), trade(0, "11:00:04"), trade(1, "11:05:10"), trade(0, "11:05:11")}),
         {gap(kFeed, "11:00:04", "11:05:10", GapReason::NotRunning)}},
        {"a run that never traded leaves the previous run's gap to the next run",
         then({previousRun("11:00:04"), stop("11:06:00")}),
         {}},
        {"a scrip silent while the rest traded, beyond the threshold",
         then({trade(1, "10:00:00"), busy(0, "10:00:00", "10:00:30"), trade(1, "10:00:31"), stop("10:01:00")}),
         {gap(1, "10:00:00", "10:00:31", GapReason::Silent)}},
        {"a scrip silent for no longer than the threshold",
         then({trade(1, "10:00:20"), busy(0, "10:00:00", "10:00:30"), trade(1, "10:00:30"), stop("10:01:00")}),
         {}},
        {"a scrip silent while the whole feed paused",
         then({busy(0, "10:00:00", "10:00:02"), trade(1, "10:00:03"), busy(0, "10:00:03", "10:00:05"),
               trade(0, "10:30:00"), trade(1, "10:30:01")}),
         {}},
        {"what a scrip missed before a pause of the whole feed still counts",
         then({trade(1, "10:00:00"), busy(0, "10:00:00", "10:00:30"), trade(0, "10:20:00"), trade(1, "10:20:01")}),
         {gap(1, "10:00:00", "10:20:01", GapReason::Silent)}},
        {"a scrip still silent at the stop: the gap ends at the feed's last trade",
         then({trade(1, "10:00:00"), busy(0, "10:00:00", "10:00:30"), stop("10:05:00")}),
         {gap(1, "10:00:00", "10:00:30", GapReason::Silent)}},
        {"yesterday's close sent at connection, then the day: the feed's times start afresh",
         then({trade(1, "15:29:58"), trade(0, "15:29:59"), busy(0, "09:15:00", "09:15:30"), trade(1, "09:15:31"),
               busy(0, "09:15:31", "09:16:00"), trade(1, "09:16:01")}),
         {gap(1, "09:15:31", "09:16:01", GapReason::Silent)}},
    };
    for (const auto& c : cases) EXPECT_EQ(play(c.events), c.expected) << c.name;
}

TEST(FeedGaps, WithoutAThresholdSilentScripsAreNotWatched) {
    const Events events =
        then({trade(1, "10:00:00"), busy(0, "10:00:01", "10:10:00"), trade(1, "10:10:01"), stop("10:11:00")});
    EXPECT_TRUE(play(events, 0).empty());
}

// Whether the previous run was of this day is told by this run's first
// trade, whose date the trading day gives: a run of yesterday leaves no gap.
TEST(FeedGaps, APreviousRunIsAGapOnlyWhenItsLastRecordIsOfTheSameDay) {
    const std::int64_t day = *tradingInstant("20261224", 0);
    const std::int64_t nextDay = *tradingInstant("20261225", 0);
    for (const std::int64_t firstTrade : {day + at("16:00:00"), nextDay + at("09:15:00")}) {
        FeedGaps gaps(1);
        gaps.previousRunEnded(day + at("15:30:00"));
        gaps.traded(0, firstTrade);
        const std::vector<Gap> closed = gaps.takeClosed();
        if (firstTrade < nextDay) {
            EXPECT_EQ(closed, (std::vector<Gap>{{kFeed, day + at("15:30:00"), firstTrade, GapReason::NotRunning}}));
        } else {
            EXPECT_TRUE(closed.empty());
        }
    }
}

}  // namespace
}  // namespace tickora
