#include "quotes/worker.h"

#include "base/error_log.h"
#include "rtd/callback_impl.h"
#include "rtd/rtd_client.h"
#include "rtd/session_recorder.h"

namespace tickora {

std::atomic<Worker*> theWorker{nullptr};

using platform::Event;

Worker::Worker(const SettingsFile& file, platform::Event rtdRetryInterrupt)
    : settings(readSettings(file)),
      bars(static_cast<std::size_t>(settings.scripCount), settings.silentScripGap),
      accumulator(settings, bars, activity),
      todayDate(accumulator.tradingDay().date()),
      rtdUpdateEvent(Event::create(Event::Reset::Automatic, false, kRtdUpdateEventName)),
      stopEvent(Event::create(Event::Reset::Manual, false)),
      feederStoppedEvent(Event::create(Event::Reset::Manual, false)) {
    rtdClient = std::make_unique<RTDClient>(std::move(rtdRetryInterrupt));
    if (!settings.recordPath.empty()) recorder = std::make_unique<SessionRecorder>(settings.recordPath);
}

Worker::~Worker() {
    rtdUpdateEvent.close();
    stopEvent.close();
    feederStoppedEvent.close();
    rtdClient.reset();
}

}  // namespace tickora
