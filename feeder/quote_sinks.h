#pragma once
// Where the feeder's outputs are made, from the Client setting.

#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "feeder/quote_sink.h"
#include "feeder/target_calls.h"

namespace tickora {

// The outputs of the run, in the order each cycle drives them; raises
// when one cannot be made (the library or the application missing).
// `bounds`: how long their calls into their targets are waited for.
std::vector<std::unique_ptr<QuoteSink>> makeQuoteSinks(const Settings& settings, const std::string& todayDate,
                                                       CallBounds bounds = {});

}  // namespace tickora
