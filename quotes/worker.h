#pragma once
// The central object of a run: it owns everything the threads share. It is
// built at the program's top (app/worker.cpp), which knows every part it
// owns; the parts themselves see only this declaration.

#include "config/settings.h"
#include "platform/sync.h"
#include "quotes/accumulation.h"
#include "quotes/bar_book.h"
#include "quotes/feed_activity.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tickora {

class RTDClient;
class SessionRecorder;

// Shared by the update, feeder and control handler threads: the bars under
// their lock, the activity's atomics on their own, the rest as each member
// says.
struct Worker {
    // Reads and checks the settings; raises a Failure on a bad setting.
    // `rtdRetryInterrupt` cuts short the RTD client's once-a-second retries.
    explicit Worker(const SettingsFile& file = SettingsFile(), platform::Event rtdRetryInterrupt = {});
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    std::unique_ptr<RTDClient> rtdClient;
    std::unique_ptr<SessionRecorder> recorder;  // the update thread's; null without Record
    Settings settings;  // read once; tests vary it after construction
    BarBook bars;
    FeedActivity activity;
    Accumulator accumulator;  // the update thread's
    // The exchange's date at start-up (YYYYMMDD); each record carries the
    // date of its own trades.
    std::string todayDate;
    platform::Event rtdUpdateEvent;
    platform::Event stopEvent;
    platform::Event feederStoppedEvent;
};

// The running program's Worker: set once it is built, cleared by the
// shutdown that destroys it.
extern std::atomic<Worker*> theWorker;

}  // namespace tickora
