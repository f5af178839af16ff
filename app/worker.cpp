#include "app/worker.h"

#include "desk/publish_target.h"

namespace tickora {

std::atomic<Worker*> theWorker{nullptr};

using platform::Event;

namespace {

// A bad Publish setting stops the start like any other setting, before
// anything is made; the feeder makes the publisher from it later.
Settings checkedSettings(const SettingsFile& file) {
    Settings settings = readSettings(file);
    publishTargetOf(settings);
    return settings;
}

}  // namespace

Worker::Worker(const SettingsFile& file, platform::Event rtdRetryInterrupt)
    : settings(checkedSettings(file)),
      bars(static_cast<std::size_t>(settings.scripCount), settings.silentScripGap),
      updateLoop(settings, bars, activity, std::move(rtdRetryInterrupt)),
      todayDate(updateLoop.accumulator().tradingDay().date()),
      stopEvent(Event::create(Event::Reset::Manual, false)),
      feederStoppedEvent(Event::create(Event::Reset::Manual, false)) {}

}  // namespace tickora
