#include "core/startup.h"

#include "core/shutdown.h"
#include "core/worker.h"
#include "feeder/feeder_thread.h"
#include "quotes/accumulation.h"
#include "rtd/rtd_client.h"

#include <optional>
#include <thread>

namespace tickora {

bool startUp() {
    Worker& worker = *theWorker.load();
    Lifecycle& life = lifecycle();
    if (!worker.rtdClient->connect(worker.settings.progId)) return false;
    if (!worker.rtdClient->startServer()) return false;

    life.feederStarted();
    std::thread([&worker] { FeederThread(worker, [] { lifecycle().feederFailed(); }); }).detach();

    const platform::Event& stop = life.mainStopRequested();
    subscribeScrips(worker.settings, [&](std::int32_t id, const std::string& topicName, const std::string& fieldText) {
        if (!stop.isSet()) worker.rtdClient->connectTopic(id, topicName, fieldText);
    });
    return !stop.isSet();
}

void runUpdateLoop() { runUpdateLoop(*theWorker.load(), lifecycle().mainStopRequested()); }

void runUpdateLoop(Worker& worker, const platform::Event& stop) {
    // Servers commonly notify once until they are refreshed: after a failed
    // refresh the values would wait at the server for good, so the refresh
    // is tried again after a pause, unless a notification comes first.
    std::optional<std::chrono::milliseconds> retryAfter;
    for (;;) {
        const int woken = platform::waitForEither(stop, worker.rtdUpdateEvent, retryAfter);
        if (woken == 0) return;
        if (woken != 1 && woken != platform::kWaitTimeout) continue;
        const Refresh refresh = worker.rtdClient->refreshData();
        retryAfter.reset();
        if (refresh.failed) retryAfter = kRefreshRetryPause;
        if (refresh.batch && !refresh.batch->empty()) accumulateBatch(worker, *refresh.batch);
    }
}

}  // namespace tickora
