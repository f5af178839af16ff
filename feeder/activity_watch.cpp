#include "feeder/activity_watch.h"

#include "base/console.h"
#include "config/settings.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "quotes/exchange_clock.h"
#include "quotes/feed_activity.h"

namespace tickora {

bool inBellWindow(const std::string& time, const Settings& settings) {
    return time >= settings.openTime && time <= settings.closeTime;
}

void ringNotifyBell(const std::string& soundFile) { platform::playSoundAsync(soundFile); }

void watchActivity(const Settings& settings, FeedActivity& activity,
                   const std::function<void(const std::string&)>& ringBell) {
    const std::int32_t waitCycles = settings.bellWaitTime;
    if (waitCycles <= 0) return;
    if (++activity.idleTicks < waitCycles) return;
    activity.idleTicks.store(0);
    writeConsoleStatus("RTD Inactive : " + platform::formatNow("%H:%M:%S"));
    // The market's hours are the exchange's.
    const std::string exchangeTime = platform::formatTime(exchangeNow(settings).calendar, "%H:%M:%S");
    if (activity.rtdActiveShown.exchange(false) && inBellWindow(exchangeTime, settings)) {
        ringBell(settings.bellSound);
    }
}

}  // namespace tickora
