#pragma once
// Folding one refresh's values into the scrips' quotes and bars.

#include "quotes/pending_quote.h"
#include "quotes/value_batch.h"

namespace tickora {

struct Worker;

// Processes the batch in ascending id order: each value becomes its
// topic's last value, and a scrip's last traded price commits the scrip's
// last values into its bar.
void accumulateBatch(Worker& worker, const ValueBatch& batch);

}  // namespace tickora
