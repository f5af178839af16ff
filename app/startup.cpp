#include "app/startup.h"

#include "app/shutdown.h"
#include "quotes/worker.h"
#include "feeder/feeder_thread.h"
#include "quotes/accumulation.h"
#include "base/text.h"
#include "rtd/rtd_client.h"
#include "rtd/session_recorder.h"
#include "platform/peer_gone.h"

#include <optional>
#include <thread>
#include <utility>

namespace tickora {

bool startUp() {
    Worker& worker = *theWorker.load();
    Lifecycle& life = lifecycle();
    if (!worker.rtdClient->connect(worker.settings.progId)) return false;
    if (!worker.rtdClient->startServer()) return false;

    life.feederStarted();
    std::thread([&worker] { FeederThread(worker, [](bool failed) { lifecycle().feederFinished(failed); }); }).detach();

    const platform::Event& stop = life.mainStopRequested();
    subscribeScrips(worker.settings, [&](std::int32_t id, const std::string& topicName, const std::string& fieldText) {
        if (worker.recorder) worker.recorder->nameTopic(id, topicName, fieldText);
        if (!stop.isSet()) worker.rtdClient->connectTopic(id, topicName, fieldText);
    });
    return !stop.isSet();
}

void runUpdateLoop() { runUpdateLoop(*theWorker.load(), lifecycle().mainStopRequested()); }

void runUpdateLoop(Worker& worker, const platform::Event& stop) {
    RTDClient& client = *worker.rtdClient;
    const Settings& settings = worker.settings;
    const std::optional<std::chrono::milliseconds> heartbeat =
        settings.reconnect ? std::optional(std::chrono::milliseconds(settings.heartbeatInterval)) : std::nullopt;
    // Servers commonly notify once until they are refreshed: after a failed
    // refresh the values would wait at the server for good, so the refresh
    // is tried again after a pause, unless a notification comes first.
    bool retry = false;
    for (;;) {
        const int woken = platform::waitForEither(stop, worker.rtdUpdateEvent, retry ? kRefreshRetryPause : heartbeat);
        if (woken == 0) return;
        if (woken != 1 && woken != platform::kWaitTimeout) continue;
        std::string lost;
        if (woken == platform::kWaitTimeout && !retry) {
            // Silent for a heartbeat interval: is the server still there?
            if (client.heartbeat()) continue;
            lost = "no heartbeat";
        } else {
            const Refresh refresh = client.refreshData();
            // A server that is gone is not asked again.
            retry = refresh.failed && !platform::meansPeerGone(refresh.status);
            if (refresh.batch && !refresh.batch->empty()) {
                accumulateBatch(worker, *refresh.batch);
                if (worker.recorder) worker.recorder->record(std::move(*refresh.batch));
            }
            if (refresh.failed && platform::meansPeerGone(refresh.status) && settings.reconnect) {
                lost = (Text("hr - ") << refresh.status).str();
            }
        }
        if (lost.empty()) continue;
        retry = false;
        worker.rtdReconnecting.store(true);
        if (!client.replaceLostServer(lost)) return;
        worker.rtdReconnecting.store(false);
    }
}

}  // namespace tickora
