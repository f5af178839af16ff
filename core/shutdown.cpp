#include "core/shutdown.h"

#include "core/worker.h"
#include "rtd/rtd_client.h"

namespace tickora {

using platform::Event;

Lifecycle::Lifecycle()
    : mainStopRequested_(Event::create(Event::Reset::Manual, false)),
      mainReleased_(Event::create(Event::Reset::Manual, false)),
      shutdownDone_(Event::create(Event::Reset::Manual, false)) {}

Lifecycle& lifecycle() {
    static Lifecycle instance;
    return instance;
}

void Lifecycle::feederFailed() {
    feederFailed_.store(true);
    mainStopRequested_.set();
}

void Lifecycle::shutDown(bool onMainThread) {
    if (shutdownClaimed_.exchange(true)) {
        shutdownDone_.wait();
        return;
    }
    Worker* worker = theWorker.load();
    if (worker) {
        mainStopRequested_.set();
        if (!onMainThread) mainReleased_.wait();
        worker->stopEvent.set();
        const bool feederConfirmed = worker->feederStoppedEvent.waitFor(std::chrono::milliseconds(3000));
        if (feederConfirmed || !feederStarted_.load()) {
            delete worker;
        } else {
            // The feeder thread may still be using the Worker: tear the RTD
            // client down and leave the rest to the end of the process,
            // which follows at once.
            worker->rtdClient.reset();
        }
        theWorker.store(nullptr);
    }
    shutdownDone_.set();
}

void onConsoleControl() { lifecycle().shutDown(false); }

}  // namespace tickora
