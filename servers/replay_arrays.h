#pragma once
// The refresh arrays a replay server hands over: each batch's array is made
// on the server's thread as it plays, while the client still folds the
// batch before, so that a refresh only takes what is ready. A refresh that
// finds several (the client fell behind a timed script) gets them merged
// into one, in the order played.

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "platform/automation.h"
#include "rtd/replay_text.h"

namespace tickora::servers {

// One batch's values under their topic ids, as a refresh array: 2 x N,
// row 0 the ids and row 1 the values, or N x 2 (column 0 the ids, column 1
// the values) when laid out with the topics along the first dimension.
struct ReplayArray {
    struct Destroy {
        void operator()(SAFEARRAY* array) const { SafeArrayDestroy(array); }
    };
    std::unique_ptr<SAFEARRAY, Destroy> array;
    LONG topics = 0;
    bool topicsAlongFirst = false;
};

// The values of `ids` and `values`, pair by pair; an empty array when
// the memory runs out.
ReplayArray replayArrayOf(const std::vector<LONG>& ids, const std::vector<const ReplayValue*>& values,
                          bool topicsAlongFirst);

// One array holding every value of `ready`, in order, laid out as the last
// of them (a refresh with nothing ready gets no values in the current
// layout); each array's values are moved, not copied.
ReplayArray mergedArray(std::deque<ReplayArray>& ready, bool topicsAlongFirst);

}  // namespace tickora::servers
