#include "app/shutdown.h"

#include <thread>

#include "app/worker.h"
#include "base/console.h"
#include "feeder/feeder_thread.h"
#include "rtd/rtd_client.h"

namespace tickora {

using platform::Event;

Lifecycle::Lifecycle()
    : mainStopRequested_(Event::create(Event::Reset::Manual, false)),
      mainReleased_(Event::create(Event::Reset::Manual, false)),
      feederFinished_(Event::create(Event::Reset::Manual, false)),
      shutdownDone_(Event::create(Event::Reset::Manual, false)) {}

Lifecycle& lifecycle() {
    static Lifecycle instance;
    return instance;
}

void Lifecycle::feederFinished(bool failed) {
    if (failed) {
        feederFailed_.store(true);
        mainStopRequested_.set();
    }
    feederFinished_.set();
}

void Lifecycle::shutDown(bool onMainThread) {
    if (shutdownClaimed_.exchange(true)) {
        shutdownDone_.wait();
        return;
    }
    if (Worker* worker = theWorker.load()) {
        mainStopRequested_.set();
        // A main thread inside a call that the RTD server never answers
        // cannot let go; the feeder is stopped all the same.
        bool mainLetGo = onMainThread || mainReleased_.waitFor(kMainReleaseWait);
        worker->stopEvent.set();
        const auto deadline = std::chrono::steady_clock::now() + kFeederStopWait;
        const bool feederConfirmed = worker->feederStoppedEvent.waitFor(kFeederStopWait);
        // Its last line is the feeder's very last act.
        if (feederStarted_.load()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            feederFinished_.waitFor(std::max(left, std::chrono::milliseconds(0)));
        }
        // A feeder that never started (the run was stopped while it waited
        // for the RTD server), or one that did not finish in time and ends
        // with the process, has not said its line: both stop lines appear.
        if (!feederFinished_.isSet()) writeConsoleLine(kFeederStoppedLine);
        mainLetGo = mainLetGo || mainReleased_.isSet();
        if (mainLetGo && (feederConfirmed || !feederStarted_.load())) {
            boundedTeardown([worker] { delete worker; });
        } else {
            // A thread may still use the Worker: the RTD server is told
            // goodbye, and the rest is left to the end of the process,
            // which follows.
            boundedTeardown([worker, mainLetGo] {
                worker->updateLoop.rtdClient().tearDown(mainLetGo ? RTDClient::Release::Now
                                                                  : RTDClient::Release::AtEnd);
            });
        }
        theWorker.store(nullptr);
    }
    // The process ends when the shutdown returns: its last lines first.
    flushConsole(kConsoleFlushWait);
    shutdownDone_.set();
}

// A server stuck in a call holds the teardown up at most kTeardownWait; the
// end of the process then takes what is left.
void Lifecycle::boundedTeardown(std::function<void()> teardown) {
    const Event done = Event::create(Event::Reset::Manual, false);
    std::thread([teardown = std::move(teardown), done] {
        teardown();
        done.set();
    }).detach();
    if (!done.waitFor(kTeardownWait)) writeConsoleLine("RTD server does not answer: teardown abandoned");
}

void onConsoleControl() { lifecycle().shutDown(false); }

}  // namespace tickora
