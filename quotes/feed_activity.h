#pragma once
// What the update thread tells the feeder thread about the feed without a
// lock: each counter and flag is a word of its own, read and written
// atomically, and no two of them need to agree with each other.

#include <atomic>
#include <cstdint>

namespace tickora {

// Shared by the update and feeder threads; each member says who writes it.
struct FeedActivity {
    // Zeroed by the update thread at each trade; counted up and zeroed by
    // the feeder thread's activity watch.
    std::atomic<std::int32_t> idleTicks{0};
    // Set by the update thread at the first trade after a silence; cleared
    // by the activity watch when it says the silence.
    std::atomic<bool> rtdActiveShown{false};
    // Counted by the update thread, read by the feeder thread's status line
    // (which keeps its last reading).
    std::atomic<std::uint64_t> valuesReceived{0};
    std::atomic<std::uint64_t> ticksCommitted{0};
    // Set by the update thread while it makes a lost server again; read by
    // the status line.
    std::atomic<bool> rtdReconnecting{false};
};

}  // namespace tickora
