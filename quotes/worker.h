#pragma once
// The central object of a run: it owns everything the threads share. It is
// built at the program's top (app/worker.cpp), which knows every part it
// owns; the parts themselves see only this declaration.

#include "config/settings.h"
#include "platform/sync.h"
#include "quotes/pending_quote.h"
#include "quotes/quote_bar.h"
#include "quotes/topic_map.h"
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

struct Worker {
    // Reads and checks the settings; raises a Failure on a bad setting.
    // `rtdRetryInterrupt` cuts short the RTD client's once-a-second retries.
    explicit Worker(const SettingsFile& file = SettingsFile(), platform::Event rtdRetryInterrupt = {});
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    std::unique_ptr<RTDClient> rtdClient;
    std::unique_ptr<BrokerApp> brokerApp;  // the feeder thread's, in charting mode
    std::unique_ptr<NTDirectLib> ntDirect;  // the feeder thread's, in NTDirect mode
    std::unique_ptr<SessionRecorder> recorder;  // the update thread's; null without Record
    Settings settings;
    TopicMap topicMap;
    std::vector<QuoteBar> currentBars;
    std::vector<QuoteBar> previousBars;
    UnwrittenBars unwrittenBars;  // finished records behind previousBars
    std::vector<ScripTopics> scripTopics;  // the update thread's own
    std::string todayDate;
    std::ofstream outFile;
    std::string ntTimestamp;
    std::string currentHour;
    platform::Lock barLock;  // guards currentBars, previousBars and unwrittenBars
    platform::Event rtdUpdateEvent;
    platform::Timer refreshTimer;
    platform::Event stopEvent;
    platform::Event feederStoppedEvent;
    std::atomic<bool> rtdActiveShown{false};
    std::atomic<std::int32_t> idleTicks{0};
    // For the status line: counted by the update thread, read by the feeder.
    std::atomic<std::uint64_t> valuesReceived{0};
    std::atomic<std::uint64_t> ticksCommitted{0};
    std::atomic<bool> rtdReconnecting{false};
};

// The running program's Worker: set once it is built, cleared by the
// shutdown that destroys it.
extern std::atomic<Worker*> theWorker;

}  // namespace tickora
