#pragma once
// Writes the store on a thread of its own, so that a slow disk, or a reader
// that holds the store's lock, never holds the feeder up. The feeder hands
// each cycle's records over; at most kStoreQueueLimit records wait, and a
// cycle that finds no room is dropped whole and counted (the store never
// holds part of a cycle). A store that cannot be opened or written is
// reported once, "Store stopped - <reason> - <path>", and tried again with
// the next cycle handed over: the cycles that waited are written then.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "store/stored_record.h"

namespace tickora::store {

// About 50 MB of records: some minutes of a busy feed of thousands of
// scrips, or a store locked by another program for as long.
inline constexpr std::size_t kStoreQueueLimit = 500000;
// How long the end of a run waits for the waiting cycles to be written.
inline constexpr std::chrono::milliseconds kStoreStopWait(1000);

class StoreWriter {
public:
    // Opens the store on its thread at once.
    explicit StoreWriter(StoreRun run, std::size_t queueLimit = kStoreQueueLimit);
    // stop() without a stop time, when it was not called.
    ~StoreWriter();
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    // Takes one cycle's records; never waits for the disk.
    void write(StoredCycle&& cycle);
    // Waits until the writer has tried everything handed over so far, at
    // most `timeout`; true when all of it is written.
    bool flush(std::chrono::milliseconds timeout);
    // Writes what waits and the session's stop time (none: left open, as
    // after a kill), waiting at most kStoreStopWait; a writer still stuck
    // then is left to the end of the process.
    void stop(std::optional<std::int64_t> stopTime);

private:
    struct Queue;
    class Writer;

    std::shared_ptr<Queue> queue_;  // shared with the writer thread
    bool stopped_ = false;
};

}  // namespace tickora::store
