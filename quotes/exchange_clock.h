#pragma once
// The exchange's clock: the local clock, or, when the exchange's time zone
// is set (ExchangeTimeZone), UTC shifted by its offset. It dates the
// trades, labels a trade that came without a time and reads the market's
// hours; the console's and the error log's times stay local.

#include "config/settings.h"
#include "platform/clock.h"

namespace tickora {

platform::LocalTime exchangeNow(const Settings& settings);

}  // namespace tickora
