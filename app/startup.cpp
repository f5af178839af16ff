#include "app/startup.h"

#include "app/shutdown.h"
#include "quotes/worker.h"
#include "feeder/feeder_thread.h"
#include "quotes/accumulation.h"
#include "base/error_log.h"
#include "base/text.h"
#include "feeder/last_archived_record.h"
#include "quotes/trade_time.h"
#include "rtd/rtd_client.h"
#include "rtd/session_recorder.h"
#include "platform/peer_gone.h"

#include <optional>
#include <thread>
#include <utility>

namespace tickora {
namespace {

// The last record the day's previous run wrote: the latest of today's over
// every scrip's archive. Archives are written in charting mode only.
std::optional<int> lastRecordOfTheDay(const Worker& worker) {
    const Settings& settings = worker.settings;
    if (!settings.archive || settings.client == "NT") return std::nullopt;
    std::optional<int> latest;
    for (const ScripInfo& scrip : settings.scrips) {
        const auto record = lastArchivedRecord(scrip.archivePath);
        if (!record || record->date != worker.todayDate) continue;
        const auto time = secondsOfLabel(record->time);
        if (time && (!latest || *time > *latest)) latest = time;
    }
    return latest;
}

// Said on the console and in the error log; the feed's gap begins.
void reportLostServer(Worker& worker, const std::string& reason) {
    logError("RTD Server Lost - " + reason);
    const int now = secondsOfDay(formatNow("%H:%M:%S"));
    platform::LockGuard lock(worker.barLock);
    worker.feedGaps.serverLost(now);
}

}  // namespace

bool startUp() {
    Worker& worker = *theWorker.load();
    Lifecycle& life = lifecycle();
    // Before the feeder appends this run's first lines.
    if (const auto lastRecord = lastRecordOfTheDay(worker)) {
        platform::LockGuard lock(worker.barLock);
        worker.feedGaps.previousRunEnded(*lastRecord);
    }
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
    const std::chrono::milliseconds heartbeat(settings.heartbeatInterval);
    // Servers commonly notify once until they are refreshed: after a failed
    // refresh the values would wait at the server for good, so the refresh
    // is tried again after a pause, unless a notification comes first.
    bool retry = false;
    // Without Reconnect a lost server stays lost: its loss is said once,
    // and it is asked for no heartbeat until it delivers values again.
    bool lostForGood = false;
    for (;;) {
        const std::optional<std::chrono::milliseconds> wait =
            retry ? std::optional(kRefreshRetryPause) : lostForGood ? std::nullopt : std::optional(heartbeat);
        const int woken = platform::waitForEither(stop, worker.rtdUpdateEvent, wait);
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
                lostForGood = false;
                accumulateBatch(worker, *refresh.batch);
                // Into the file of the day the batch's trades were given.
                if (worker.recorder) worker.recorder->record(std::move(*refresh.batch), worker.tradingDay.date());
            }
            if (refresh.failed && platform::meansPeerGone(refresh.status) && !lostForGood) {
                lost = (Text("hr - ") << refresh.status).str();
            }
        }
        if (lost.empty()) continue;
        retry = false;
        reportLostServer(worker, lost);
        if (!settings.reconnect) {
            lostForGood = true;
            continue;
        }
        worker.rtdReconnecting.store(true);
        if (!client.replaceLostServer()) return;
        worker.rtdReconnecting.store(false);
    }
}

}  // namespace tickora
