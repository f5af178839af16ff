#pragma once
// The feeder thread: on every tick of its cycle timer it writes every
// pending bar out into each of its outputs (quote_sink.h), rewrites the
// last-prices file, watches for silence and writes the gaps out.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "feeder/archive_files.h"
#include "feeder/file_in_use.h"
#include "feeder/gaps_file.h"
#include "feeder/last_prices.h"
#include "feeder/quote_sink.h"
#include "feeder/status_line.h"
#include "feeder/target_calls.h"
#include "platform/sync.h"
#include "quotes/bar_book.h"
#include "quotes/feed_activity.h"

namespace tickora {

// The feeder's last line, when it has let go of its outputs.
inline constexpr const char* kFeederStoppedLine = "Velquor Thread Stopped";

// Called on the feeder thread as its last act, after "Velquor Thread
// Stopped": with true after a failure (logged already), so that its owner
// can end the run.
using FeederEndHandler = std::function<void(bool failed)>;

// The events the feeder shares with the shutdown: `stop` ends its wait
// loop, and it sets `stopped` once it has let go of its outputs.
struct FeederSignals {
    platform::Event stop;
    platform::Event stopped;
};

// Feeder thread only, but for the bars and the activity, which it shares
// with the update thread through their own lock and atomics.
class Feeder {
public:
    // `todayDate`: the exchange's date at start-up (YYYYMMDD); `bounds`:
    // how long the outputs' calls into their targets are waited for. The
    // cycle timer starts here, ticking every RefreshPeriod, the first tick
    // at once.
    Feeder(const Settings& settings, BarBook& bars, FeedActivity& activity, std::string todayDate,
           FeederSignals signals, CallBounds bounds = {});
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    // Makes the outputs the settings name (makeQuoteSinks); raises when
    // one cannot be made.
    void start();
    // Waits for cycle ticks and runs each cycle, until the stop event; stop
    // wins over a pending tick.
    void runUntilStopped();
    // One output cycle.
    void runCycle();
    // The run stops: the gaps still open end now, and go out with the last
    // cycle.
    void closeGaps();
    // The stop has been asked for: from now on the outputs' calls share its
    // bound.
    void stopping();
    // Waits at most `timeout` for the answer of a call that did not answer
    // in time (the next cycle takes it); true when no call is out.
    bool waitForAnswer(std::chrono::milliseconds timeout) const;
    // Lets go of the outputs (the database saved where the charting
    // application still answers) and confirms the stop. After this the
    // feeder no longer touches what it shares.
    void stop();

    const std::vector<std::unique_ptr<QuoteSink>>& sinks() const { return sinks_; }

private:
    // Begins every output's cycle; an output whose file another program
    // holds is left out of it.
    void beginOutputs();
    // A record that the bars hand out, to every output: kept for those
    // left out of the cycle.
    void handOut(const QuoteBar& record);
    // The records kept for the outputs that are back, oldest first.
    void writeHeldRecords();
    // The scrip's lines of this cycle, after those an archive held by
    // another program could not take yet.
    void archive(std::size_t scrip, std::string_view lines);
    // The gaps closed since the last cycle: said on the console and in the
    // error log, and appended to gaps.csv (after lines that waited for it).
    void reportGaps();

    const Settings& settings_;
    BarBook& bars_;
    FeedActivity& activity_;
    const std::string todayDate_;
    const FeederSignals signals_;
    const CallBounds bounds_;
    platform::Timer cycleTimer_;
    std::vector<std::unique_ptr<QuoteSink>> sinks_;
    // Per output, in the order of sinks_: whether it takes this cycle's
    // records, and those it has not taken (at most
    // UnwrittenBars::kDefaultLimit), with the records past that bound.
    struct OutputState {
        bool open = true;
        std::vector<QuoteBar> held;
        std::uint64_t dropped = 0;
    };
    std::vector<OutputState> outputs_;
    QuoteSink* archiveSink_ = nullptr;  // the first output whose lines the archives take
    std::string lastPricesText_;
    LastPricesFile lastPrices_;
    struct ArchiveSpan {
        std::size_t scrip, start, length;  // a scrip's lines in archiveSink_'s cycle lines
    };
    std::vector<ArchiveSpan> archiveSpans_;
    ArchiveFiles archives_;
    std::vector<bool> writtenThisCycle_;  // per scrip, for the status line
    std::unique_ptr<StatusLine> status_;  // named after the first output
    std::vector<std::string> waitingArchiveLines_;  // per scrip
    HeldFiles heldFiles_;
    GapsFile gapsFile_;
    std::string waitingGapLines_;
    std::size_t gapsToday_;  // in gaps.csv, from this run and the day's earlier ones
};

// The thread's procedure: start, the wait loop, a last cycle, stop. A
// failure is logged and the thread stops; `onEnd` is called last.
void FeederThread(Feeder& feeder, const FeederEndHandler& onEnd);

}  // namespace tickora
