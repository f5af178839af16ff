#pragma once
// Folding one refresh's values into the scrips' quotes and bars.

#include "rtd/value_batch.h"

#include <cstdint>
#include <string>

namespace tickora {

struct Worker;

// What a batch has delivered for one scrip since its last commit.
struct PendingQuote {
    double ltp = 0.0;
    std::string time;
    std::int64_t volumeToday = 0;
    std::int64_t oi = 0;
    double ask = 0.0;
    std::int32_t askQty = 0;
    double bid = 0.0;
    std::int32_t bidQty = 0;

    void empty() { *this = PendingQuote(); }
};

// Processes the batch in ascending id order: a scrip's values are
// collected, and its last traded price commits them into its bar.
void accumulateBatch(Worker& worker, const ValueBatch& batch);

}  // namespace tickora
