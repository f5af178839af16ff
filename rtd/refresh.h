#pragma once
// One RefreshData call turned into a ValueBatch.

#include "rtd/rtd_interfaces.h"
#include "quotes/value_batch.h"

#include <memory>

namespace tickora {

struct Refresh {
    // Every value that changed since the last refresh, the last one of each
    // topic; null when the refresh failed or delivered nothing.
    std::unique_ptr<ValueBatch> batch;
    // The refresh failed (reported on the console): the values may still
    // wait at the server.
    bool failed = false;
    HRESULT status = S_OK;  // of a failed refresh
};

// One RefreshData call. The server's array holds topic ids and values as
// 2 x N (topics along the second dimension) or, when only the second
// dimension has 2 elements, as N x 2; its lower bounds may be anything.
// No array, or an empty one, is an empty refresh. Values of one topic that
// arrive twice and differ are reported as a "Duplicate:" line.
Refresh refreshData(IRtdServer& server);

}  // namespace tickora
