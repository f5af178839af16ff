#pragma once
// One RefreshData call turned into a ValueBatch.

#include "rtd/rtd_interfaces.h"
#include "rtd/value_batch.h"

#include <memory>

namespace tickora {

// Every value that changed since the last refresh, the last one of each
// topic; null when the call failed (reported on the console) or delivered
// nothing. Values of one topic that arrive twice and differ are reported
// as a "Duplicate:" line.
std::unique_ptr<ValueBatch> refreshData(IRtdServer& server);

}  // namespace tickora
