#pragma once
// One RefreshData call turned into a ValueBatch.

#include <cstdint>
#include <memory>

#include "quotes/value_batch.h"
#include "rtd/batch_order.h"
#include "rtd/connected_topics.h"
#include "rtd/rtd_interfaces.h"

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

// What the refreshes of one client have said. A server that keeps sending
// what they report must not flood the console and the error log: the
// unclear layouts are said once per kind, the values of unconnected topics
// at the first one and at every tenfold count after it.
class RefreshNotices {
public:
    enum class Unclear { BothLayouts, NeitherLayout };
    void layoutUnclear(Unclear kind);
    void unconnectedDropped(std::int32_t topicId);

private:
    bool unclearShown_[2] = {false, false};
    std::uint64_t unconnected_ = 0;
    std::uint64_t nextShown_ = 1;
};

// One RefreshData call. The server's array holds topic ids and values as
// 2 x N (topics along the second dimension) or, when only the second
// dimension has 2 elements, as N x 2; its lower bounds may be anything.
// A 2 x 2 array is read in the layout whose id cells hold connected topic
// ids; when both layouts or neither do, it is reported and yields nothing.
// No array, or an empty one, is an empty refresh. Values of topics not in
// `connected` are dropped and counted. Values of one topic that arrive
// twice and differ are reported as a "Duplicate:" line. `order` is the
// client's own, shared by its refreshes.
Refresh refreshData(IRtdServer& server, const ConnectedTopics& connected, RefreshNotices& notices,
                    BatchOrder& order);

}  // namespace tickora
