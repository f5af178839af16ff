#pragma once
// The main thread's update loop: it waits for the RTD server's
// notifications, refreshes, folds each batch into the bars and records it,
// watches the server's heartbeat and makes a lost server again.

#include <chrono>
#include <memory>
#include <string>

#include "config/settings.h"
#include "platform/sync.h"
#include "quotes/accumulation.h"
#include "quotes/bar_book.h"
#include "quotes/feed_activity.h"

namespace tickora {

class RTDClient;
class SessionRecorder;

// The pause before a failed refresh is tried again.
inline constexpr std::chrono::milliseconds kRefreshRetryPause(500);

// The main thread's own, but for the bars and the activity, which it shares
// with the feeder thread through their own lock and atomics, and the RTD
// client's teardown, which the shutdown may run when the main thread has
// not let go.
class UpdateLoop {
public:
    // Creates its update event and an unconnected RTD client, whose
    // once-a-second retries `rtdRetryInterrupt` cuts short; with Record,
    // the session recorder.
    UpdateLoop(const Settings& settings, BarBook& bars, FeedActivity& activity, platform::Event rtdRetryInterrupt);
    // Tears the RTD client down.
    ~UpdateLoop();
    UpdateLoop(const UpdateLoop&) = delete;
    UpdateLoop& operator=(const UpdateLoop&) = delete;

    RTDClient& rtdClient() const { return *rtdClient_; }
    // The name by which the update sink opens this loop's update event.
    const std::string& updateEventName() const { return rtdUpdateEventName_; }
    // Null without Record.
    SessionRecorder* recorder() const { return recorder_.get(); }
    Accumulator& accumulator() { return accumulator_; }
    const Accumulator& accumulator() const { return accumulator_; }

    // Waits for the server's notifications and folds each refresh into the
    // bars, until `stop` is set.
    void run(const platform::Event& stop);

private:
    // Said on the console and in the error log; the feed's gap begins.
    void reportLostServer(const std::string& reason);

    const Settings& settings_;
    BarBook& bars_;
    FeedActivity& activity_;
    Accumulator accumulator_;
    const std::string rtdUpdateEventName_;
    platform::Event rtdUpdateEvent_;  // the update sink opens it by its name
    std::unique_ptr<RTDClient> rtdClient_;
    std::unique_ptr<SessionRecorder> recorder_;
};

}  // namespace tickora
