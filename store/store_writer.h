#pragma once
// Writes the store on a thread of its own (base/bounded_writer.h), so that
// a slow disk, or a reader that holds the store's lock, never holds the
// feeder up. The feeder hands each cycle's records over; at most
// kStoreQueueLimit records wait, and a cycle that finds no room is dropped
// whole and counted, "Store behind - <n> records dropped" (the store never
// holds part of a cycle). A store that is behind writes the cycles that
// wait in one transaction, whole cycles still. A store that cannot be
// opened or written is reported once, "Store stopped - <reason> -
// <path>", and tried again with the next cycle handed over: the cycles
// that waited are written then.
// While the store is behind it says so every 10 s, "Store behind - <n>
// records waiting"; what the stop could not write it says too, "Store -
// <n> records not written at the stop".

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/bounded_writer.h"
#include "base/output_backlog.h"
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
    explicit StoreWriter(StoreRun run, std::size_t queueLimit = kStoreQueueLimit,
                         std::chrono::milliseconds stopWait = kStoreStopWait);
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
    // after a kill), waiting at most `stopWait`; a writer still stuck then
    // is left to the end of the process.
    void stop(std::optional<std::int64_t> stopTime);
    // The records waiting to be written, and how long the oldest has.
    Backlog backlog() const { return writer_.backlog(); }

private:
    class Output;

    std::shared_ptr<Output> output_;  // for the stop time; written to on the writer thread
    BoundedWriter<StoredCycle> writer_;
    bool stopped_ = false;
};

}  // namespace tickora::store
