#pragma once
// The end of a running program, on a console control event or after a
// failure of the feeder thread. The shutdown runs at most once and never
// hangs, whatever the RTD server does: it asks the main thread to let go of
// the Worker (waiting at most kMainReleaseWait), stops the feeder thread
// (its last cycle, the database save and its last line, within
// kFeederStopWait), and destroys the Worker, whose RTD client teardown is
// abandoned after kTeardownWait.

#include <atomic>
#include <chrono>
#include <functional>

#include "platform/sync.h"

namespace tickora {

struct Worker;

inline constexpr std::chrono::milliseconds kMainReleaseWait(1000);
inline constexpr std::chrono::milliseconds kFeederStopWait(3000);
inline constexpr std::chrono::milliseconds kTeardownWait(3000);

// Shared by the main thread, the feeder thread and the control handler's
// thread: it holds only events and atomics, so no lock is needed.
class Lifecycle {
public:
    Lifecycle();

    // Set when the main thread must stop using the Worker; its waits and
    // retries watch this event.
    const platform::Event& mainStopRequested() const { return mainStopRequested_; }
    // The main thread's answer: it no longer touches the Worker.
    void releaseMain() const { mainReleased_.set(); }

    void feederStarted() { feederStarted_.store(true); }
    // Called on the feeder thread once it has written its last line; after
    // a failure (logged already) the run ends.
    void feederFinished(bool failed);
    bool feederHasFailed() const { return feederFailed_.load(); }

    // The shutdown. Only the first caller runs it; a later one waits until
    // it is done. The main thread passes true: it has let go already.
    void shutDown(bool onMainThread);

private:
    static void boundedTeardown(std::function<void()> teardown);

    const platform::Event mainStopRequested_;
    const platform::Event mainReleased_;
    const platform::Event feederFinished_;
    const platform::Event shutdownDone_;
    std::atomic<bool> shutdownClaimed_{false};
    std::atomic<bool> feederStarted_{false};
    std::atomic<bool> feederFailed_{false};
};

Lifecycle& lifecycle();

// The console control handler: runs the shutdown, then lets the process end.
void onConsoleControl();

}  // namespace tickora
