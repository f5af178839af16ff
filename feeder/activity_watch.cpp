#include "feeder/activity_watch.h"

#include "base/console.h"
#include "base/error_log.h"
#include "quotes/exchange_clock.h"
#include "quotes/worker.h"
#include "platform/sound.h"

namespace tickora {

bool inBellWindow(const std::string& time, const Settings& settings) {
    return time >= settings.openTime && time <= settings.closeTime;
}

void ringNotifyBell(const std::string& soundFile) { platform::playSoundAsync(soundFile); }

void watchActivity(Worker& worker, const std::function<void(const std::string&)>& ringBell) {
    const std::int32_t waitCycles = worker.settings.bellWaitTime;
    if (waitCycles <= 0) return;
    if (++worker.idleTicks < waitCycles) return;
    worker.idleTicks.store(0);
    writeConsoleStatus("RTD Inactive : " + formatNow("%H:%M:%S"));
    // The market's hours are the exchange's.
    const std::string exchangeTime = formatTime(exchangeNow(worker.settings).calendar, "%H:%M:%S");
    if (worker.rtdActiveShown.exchange(false) && inBellWindow(exchangeTime, worker.settings)) {
        ringBell(worker.settings.bellSound);
    }
}

}  // namespace tickora
