#pragma once
// The central object of a run: it owns everything the threads share. It is
// built at the program's top (app/worker.cpp), which knows every part it
// owns; the parts themselves see only this declaration.

#include "config/settings.h"
#include "platform/sync.h"
#include "quotes/feed_gaps.h"
#include "quotes/pending_quote.h"
#include "quotes/quote_bar.h"
#include "quotes/topic_map.h"
#include "quotes/trading_day.h"
#include "quotes/unwritten_bars.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tickora {

class RTDClient;
class BrokerApp;
class NTDirectLib;
class SessionRecorder;

// Shared by the update, feeder and control handler threads: the bar tables
// under barLock, the atomics on their own, the rest as each member says.
struct Worker {
    // Reads and checks the settings; raises a Failure on a bad setting.
    // `rtdRetryInterrupt` cuts short the RTD client's once-a-second retries.
    explicit Worker(const SettingsFile& file = SettingsFile(), platform::Event rtdRetryInterrupt = {});
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    std::unique_ptr<RTDClient> rtdClient;
    // The feeder thread's output target, called on its call thread, which
    // holds the last reference: the target is destroyed there.
    std::shared_ptr<BrokerApp> brokerApp;  // in charting mode
    std::shared_ptr<NTDirectLib> ntDirect;  // in NTDirect mode
    std::unique_ptr<SessionRecorder> recorder;  // the update thread's; null without Record
    Settings settings;  // read once; tests vary it after construction
    const TopicMap topicMap;
    // The bar tables: written by the update thread, written out (and their
    // marks cleared) by the feeder thread, each scrip under barLock.
    platform::Lock barLock;
    std::vector<QuoteBar> currentBars TICKORA_GUARDED_BY(barLock);
    std::vector<QuoteBar> previousBars TICKORA_GUARDED_BY(barLock);
    UnwrittenBars unwrittenBars TICKORA_GUARDED_BY(barLock);  // finished records behind previousBars
    // The holes: traced by the update thread, written out by the feeder.
    FeedGaps feedGaps TICKORA_GUARDED_BY(barLock);
    std::vector<ScripTopics> scripTopics;  // the update thread's own
    TradingDay tradingDay;                 // the update thread's own
    // The exchange's date at start-up (YYYYMMDD); each record carries the
    // date of its own trades.
    std::string todayDate;
    std::ofstream outFile;
    std::string ntTimestamp;
    std::string currentHour;
    platform::Event rtdUpdateEvent;
    platform::Timer refreshTimer;
    platform::Event stopEvent;
    platform::Event feederStoppedEvent;

    // What the threads share without barLock, each word on its own:
    // - idleTicks: zeroed by the update thread at each trade, counted up and
    //   zeroed by the feeder thread's activity watch;
    // - rtdActiveShown: set by the update thread at the first trade after a
    //   silence, cleared by the activity watch;
    // - valuesReceived, ticksCommitted: counted by the update thread, read
    //   by the feeder thread's status line (which keeps its last reading);
    // - rtdReconnecting: set by the update thread while it makes a lost
    //   server again, read by the feeder thread's status line.
    std::atomic<bool> rtdActiveShown{false};
    std::atomic<std::int32_t> idleTicks{0};
    std::atomic<std::uint64_t> valuesReceived{0};
    std::atomic<std::uint64_t> ticksCommitted{0};
    std::atomic<bool> rtdReconnecting{false};
};

// The running program's Worker: set once it is built, cleared by the
// shutdown that destroys it.
extern std::atomic<Worker*> theWorker;

}  // namespace tickora
