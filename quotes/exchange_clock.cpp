#include "quotes/exchange_clock.h"

namespace tickora {

platform::LocalTime exchangeNow(const Settings& settings) {
    const platform::Clock& clock = platform::clock();
    if (!settings.exchangeUtcOffset) return clock.now();
    return platform::shifted(clock.utcNow(), *settings.exchangeUtcOffset);
}

}  // namespace tickora
