#pragma once
// The running program's composition: the settings, the bars and the
// activity the threads share, the update loop with its RTD client, and the
// events of the stop. Built by the entry point; only the console control
// handler and the shutdown find it through theWorker.

#include <atomic>
#include <string>

#include "app/update_loop.h"
#include "config/settings.h"
#include "platform/sync.h"
#include "quotes/bar_book.h"
#include "quotes/feed_activity.h"

namespace tickora {

// Shared by the update, feeder and control handler threads: the bars under
// their lock, the activity's atomics on their own, the rest as each member
// says.
struct Worker {
    // Reads and checks the settings; raises a Failure on a bad setting.
    // `rtdRetryInterrupt` cuts short the RTD client's once-a-second retries.
    explicit Worker(const SettingsFile& file = SettingsFile(), platform::Event rtdRetryInterrupt = {});
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    Settings settings;  // read once; tests vary it after construction
    BarBook bars;
    FeedActivity activity;
    UpdateLoop updateLoop;  // the main thread's
    // The exchange's date at start-up (YYYYMMDD); each record carries the
    // date of its own trades.
    std::string todayDate;
    // The feeder's (FeederSignals): its stop, and its answer.
    platform::Event stopEvent;
    platform::Event feederStoppedEvent;
};

// The running program's Worker: set once it is built, cleared by the
// shutdown that destroys it.
extern std::atomic<Worker*> theWorker;

}  // namespace tickora
