#include "app/startup.h"

#include <optional>
#include <thread>

#include "app/shutdown.h"
#include "app/worker.h"
#include "feeder/feeder_thread.h"
#include "feeder/last_archived_record.h"
#include "quotes/trade_time.h"
#include "quotes/trading_day.h"
#include "rtd/rtd_client.h"
#include "rtd/session_recorder.h"

namespace tickora {
namespace {

// The last record the previous run wrote: the latest over every scrip's
// archive. NTDirect mode writes no archives. Whether it is of
// this run's day, this run's first trade tells.
std::optional<std::int64_t> lastRecordOfThePreviousRun(const Worker& worker) {
    const Settings& settings = worker.settings;
    if (!settings.archive || settings.ntDirectClient()) return std::nullopt;
    std::optional<std::int64_t> latest;
    for (const ScripInfo& scrip : settings.scrips) {
        const auto record = lastArchivedRecord(scrip.archivePath);
        if (!record) continue;
        const auto time = secondsOfLabel(record->time);
        const auto instant = time ? tradingInstant(record->date, *time) : std::nullopt;
        if (instant && (!latest || *instant > *latest)) latest = instant;
    }
    return latest;
}

}  // namespace

bool startUp(Worker& worker) {
    Lifecycle& life = lifecycle();
    // Before the feeder appends this run's first lines.
    if (const auto lastRecord = lastRecordOfThePreviousRun(worker)) {
        platform::LockGuard lock(worker.bars.barLock);
        worker.bars.feedGaps.previousRunEnded(*lastRecord);
    }
    RTDClient& client = worker.updateLoop.rtdClient();
    if (!client.connect(worker.settings.progId)) return false;
    if (!client.startServer()) return false;

    life.feederStarted();
    std::thread([&worker] {
        Feeder feeder(worker.settings, worker.bars, worker.activity, worker.todayDate,
                      {worker.stopEvent, worker.feederStoppedEvent});
        FeederThread(feeder, [](bool failed) { lifecycle().feederFinished(failed); });
    }).detach();

    const platform::Event& stop = life.mainStopRequested();
    subscribeScrips(worker.settings, [&](std::int32_t id, const std::string& topicName, const std::string& fieldText) {
        if (SessionRecorder* recorder = worker.updateLoop.recorder()) recorder->nameTopic(id, topicName, fieldText);
        if (!stop.isSet()) client.connectTopic(id, topicName, fieldText);
    });
    return !stop.isSet();
}

void runUpdateLoop(Worker& worker) { worker.updateLoop.run(lifecycle().mainStopRequested()); }

}  // namespace tickora
