#pragma once
// One RefreshData call turned into a ValueBatch.

#include <cstdint>
#include <memory>
#include <optional>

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

// A count that is said at its first, its 10th, its 100th... so that a
// server that keeps sending the same fault does not flood the console and
// the error log, while the count still tells how often it came.
class TenfoldCount {
public:
    // Counts one more; true when this count is to be said.
    bool add();
    std::uint64_t count() const { return count_; }

private:
    std::uint64_t count_ = 0;
    std::uint64_t nextShown_ = 1;
};

// What the refreshes of one client have said: the arrays dropped because
// their layout was unclear, by kind, and the values of unconnected topics,
// each counted and said at every tenfold count.
class RefreshNotices {
public:
    enum class Unclear { BothLayouts, NeitherLayout };
    void layoutUnclear(Unclear kind);
    void unconnectedDropped(std::int32_t topicId);

private:
    TenfoldCount unclear_[2];
    TenfoldCount unconnected_;
};

// Which dimension of one server's arrays holds its topics, as the last of
// its arrays that reads only one way showed: 2 x N (N not 2) has them along
// the second dimension, N x 2 along the first. A 2 x 2 array reads either
// way; it is read the way the server lays out its other arrays. It belongs
// to one server instance: a server made again is learnt anew.
class ServerLayout {
public:
    enum class Topics { AlongFirst, AlongSecond };
    std::optional<Topics> known() const { return topics_; }
    void learn(Topics topics) { topics_ = topics; }
    void forget() { topics_.reset(); }

private:
    std::optional<Topics> topics_;
};

// One RefreshData call. The server's array holds topic ids and values as
// 2 x N (topics along the second dimension) or, when only the second
// dimension has 2 elements, as N x 2; its lower bounds may be anything.
// Every other array teaches `layout`; a 2 x 2 array is read in the layout
// learnt. Before anything is learnt, it is read in the layout whose id
// cells hold connected topic ids; when both layouts or neither do, it is
// reported, counted and yields nothing.
// No array, or an empty one, is an empty refresh. Values of topics not in
// `connected` are dropped and counted. Values of one topic that arrive
// twice and differ are reported as a "Duplicate:" line. `order` is the
// client's own, shared by its refreshes.
Refresh refreshData(IRtdServer& server, const ConnectedTopics& connected, ServerLayout& layout, RefreshNotices& notices,
                    BatchOrder& order);

}  // namespace tickora
