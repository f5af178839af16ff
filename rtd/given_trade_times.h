#pragma once
// A refresh as the recording keeps it: each trade's time is the one the
// fold gave the trade, to the hundredth, so that a replay of the recording
// labels every trade as the live run did, at any pace.

#include <vector>

#include "quotes/accumulation.h"
#include "quotes/value_batch.h"

namespace tickora {

// The batch with the trade time topic of every scrip that traded in it set
// to the given time, HH:MM:SS.hh, as text; added where the batch had none.
// `given` is in the order of the commits, which is the batch's.
ValueBatch withGivenTradeTimes(ValueBatch&& batch, const std::vector<Accumulator::GivenTradeTime>& given);

}  // namespace tickora
