#include "app/update_loop.h"

#include <optional>
#include <utility>

#include "base/error_log.h"
#include "base/text.h"
#include "platform/clock.h"
#include "platform/peer_gone.h"
#include "quotes/exchange_clock.h"
#include "quotes/trade_time.h"
#include "quotes/trading_day.h"
#include "rtd/callback_impl.h"
#include "rtd/given_trade_times.h"
#include "rtd/rtd_client.h"
#include "rtd/session_recorder.h"

namespace tickora {

using platform::Event;

UpdateLoop::UpdateLoop(const Settings& settings, BarBook& bars, FeedActivity& activity, Event rtdRetryInterrupt)
    : settings_(settings),
      bars_(bars),
      activity_(activity),
      accumulator_(settings, bars, activity),
      rtdUpdateEventName_(rtdUpdateEventName(this)),
      rtdUpdateEvent_(Event::create(Event::Reset::Automatic, false, rtdUpdateEventName_)),
      rtdClient_(std::make_unique<RTDClient>(std::move(rtdRetryInterrupt), rtdUpdateEventName_)) {
    if (!settings.recordPath.empty()) recorder_ = std::make_unique<SessionRecorder>(settings.recordPath);
}

UpdateLoop::~UpdateLoop() {
    rtdUpdateEvent_.close();
    // What still waits to be recorded is written first: the RTD client's
    // stop line is the run's last.
    recorder_.reset();
    rtdClient_.reset();
}

void UpdateLoop::reportLostServer(const std::string& reason) {
    logError("RTD Server Lost - " + reason);
    const std::int64_t now = tradingInstant(exchangeNow(settings_));
    platform::LockGuard lock(bars_.barLock);
    bars_.feedGaps.serverLost(now);
}

void UpdateLoop::run(const Event& stop) {
    RTDClient& client = *rtdClient_;
    const std::chrono::milliseconds heartbeat(settings_.heartbeatInterval);
    // Servers commonly notify once until they are refreshed: after a failed
    // refresh the values would wait at the server for good, so the refresh
    // is tried again after a pause, unless a notification comes first.
    bool retry = false;
    // Without Reconnect a lost server stays lost: its loss is said once,
    // and the client gives it up: it is asked for no heartbeat, nor
    // anything at the stop, until it delivers values again.
    for (;;) {
        const bool lostForGood = client.serverGivenUp();
        const std::optional<std::chrono::milliseconds> wait = retry         ? std::optional(kRefreshRetryPause)
                                                              : lostForGood ? std::nullopt
                                                                            : std::optional(heartbeat);
        const int woken = platform::waitForEither(stop, rtdUpdateEvent_, wait);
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
                accumulator_.accumulateBatch(*refresh.batch);
                // Into the file of the day the batch's trades were given.
                if (recorder_) {
                    recorder_->record(withGivenTradeTimes(std::move(*refresh.batch), accumulator_.givenTradeTimes()),
                                      accumulator_.tradingDay().date());
                }
            }
            if (refresh.failed && platform::meansPeerGone(refresh.status) && !lostForGood) {
                lost = (Text("hr - ") << refresh.status).str();
            }
        }
        if (lost.empty()) continue;
        retry = false;
        reportLostServer(lost);
        if (!settings_.reconnect) {
            client.giveUpLostServer();
            continue;
        }
        activity_.rtdReconnecting.store(true);
        if (!client.replaceLostServer()) return;
        activity_.rtdReconnecting.store(false);
    }
}

}  // namespace tickora
