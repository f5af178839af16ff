#include "quotes/worker.h"

#include "charting/broker_app.h"
#include "base/error_log.h"
#include "feeder/ntdirect.h"
#include "quotes/exchange_clock.h"
#include "rtd/callback_impl.h"
#include "rtd/rtd_client.h"
#include "rtd/session_recorder.h"

namespace tickora {

std::atomic<Worker*> theWorker{nullptr};

using platform::Event;

Worker::Worker(const SettingsFile& file, platform::Event rtdRetryInterrupt)
    : settings(readSettings(file)),
      topicMap(settings.scripCount),
      rtdUpdateEvent(Event::create(Event::Reset::Automatic, false, kRtdUpdateEventName)),
      refreshTimer(platform::Timer::create()),
      stopEvent(Event::create(Event::Reset::Manual, false)),
      feederStoppedEvent(Event::create(Event::Reset::Manual, false)) {
    tradingDay = TradingDay(exchangeNow(settings));
    todayDate = tradingDay.date();
    rtdClient = std::make_unique<RTDClient>(std::move(rtdRetryInterrupt));
    if (!settings.recordPath.empty()) recorder = std::make_unique<SessionRecorder>(settings.recordPath);
    currentBars.assign(settings.scripCount, QuoteBar());
    previousBars.assign(settings.scripCount, QuoteBar());
    unwrittenBars = UnwrittenBars(static_cast<std::size_t>(settings.scripCount));
    feedGaps = FeedGaps(static_cast<std::size_t>(settings.scripCount), settings.silentScripGap);
    scripTopics.assign(settings.scripCount, ScripTopics());
    refreshTimer.start(std::chrono::milliseconds(settings.refreshPeriod));
}

Worker::~Worker() {
    refreshTimer.cancel();
    refreshTimer.close();
    rtdUpdateEvent.close();
    stopEvent.close();
    feederStoppedEvent.close();
    if (outFile.is_open()) outFile.close();
    currentBars.clear();
    previousBars.clear();
    // What still waits to be recorded is written first: the RTD client's
    // stop line is the run's last.
    recorder.reset();
    rtdClient.reset();
}

}  // namespace tickora
