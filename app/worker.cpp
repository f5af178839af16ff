#include "app/worker.h"

#include "desk/publish_target.h"

namespace tickora {

std::atomic<Worker*> theWorker{nullptr};

using platform::Event;

Worker::Worker(const SettingsFile& file, platform::Event rtdRetryInterrupt)
    : settings(readSettings(file)),
      bars(static_cast<std::size_t>(settings.scripCount), settings.silentScripGap),
      updateLoop(settings, bars, activity, std::move(rtdRetryInterrupt)),
      todayDate(updateLoop.accumulator().tradingDay().date()),
      stopEvent(Event::create(Event::Reset::Manual, false)),
      feederStoppedEvent(Event::create(Event::Reset::Manual, false)) {
    // A bad Publish setting stops the start like any other setting, before
    // anything connects; the feeder makes the publisher from it later.
    publishTargetOf(settings);
}

}  // namespace tickora
