#pragma once
// The end of a running program, on a console control event or after a
// failure of the feeder thread. The shutdown runs at most once: it asks the
// main thread to let go of the Worker, stops the feeder thread (waiting at
// most 3000 ms), and destroys the Worker.

#include "platform/sync.h"

#include <atomic>

namespace tickora {

class Lifecycle {
public:
    Lifecycle();

    // Set when the main thread must stop using the Worker; its waits and
    // retries watch this event.
    const platform::Event& mainStopRequested() const { return mainStopRequested_; }
    // The main thread's answer: it no longer touches the Worker.
    void releaseMain() const { mainReleased_.set(); }

    void feederStarted() { feederStarted_.store(true); }
    // Called on the feeder thread after its failure has been logged.
    void feederFailed();
    bool feederHasFailed() const { return feederFailed_.load(); }

    // The shutdown. Only the first caller runs it; a later one waits until
    // it is done. The main thread passes true: it has let go already.
    void shutDown(bool onMainThread);

private:
    platform::Event mainStopRequested_;
    platform::Event mainReleased_;
    platform::Event shutdownDone_;
    std::atomic<bool> shutdownClaimed_{false};
    std::atomic<bool> feederStarted_{false};
    std::atomic<bool> feederFailed_{false};
};

Lifecycle& lifecycle();

// The console control handler: runs the shutdown, then lets the process end.
void onConsoleControl();

}  // namespace tickora
