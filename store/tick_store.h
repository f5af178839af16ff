#pragma once
// One open store: the connection with its prepared statements, the run's
// scrips and session. A transaction holds whole cycles (one, or several
// that waited), so that a reader, or the file after a kill, holds whole
// cycles only. The store's thread only.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "store/sqlite.h"
#include "store/stored_record.h"

namespace tickora::store {

// How long a write waits for another program that holds the store's write
// lock before the cycle is left for a later try.
inline constexpr std::chrono::milliseconds kStoreBusyTimeout(1000);

class TickStore {
public:
    // Opens (or creates) the store in WAL mode, lays out or upgrades its
    // tables, records the run's scrips and starts its session, or goes on
    // with session `sessionId` when the run had opened the store before.
    // Raises a StoreError.
    TickStore(const StoreRun& run, std::optional<std::int64_t> sessionId);

    // One cycle's records, in one transaction. A record of a time that the
    // store holds already for its scrip (a bar written again as it grew)
    // takes that row's place, as the charting application replaces it.
    void writeCycle(std::span<const StoredRecord> records);
    // Several cycles, oldest first, in one transaction: a store that is
    // behind pays one commit for all of them. A reader still sees whole
    // cycles only.
    void writeCycles(std::span<const StoredCycle> cycles);
    // The session's stop time.
    void endSession(std::int64_t stop);
    std::int64_t sessionId() const { return sessionId_; }

private:
    void recordScrips(const StoreRun& run);
    // Writes the records of the day that the archives hold and the store
    // lacks (the end of an earlier run that did not reach it), said in one
    // line.
    void catchUp(const StoreRun& run);
    void startSession(const StoreRun& run, std::optional<std::int64_t> sessionId);
    void insert(const StoredRecord& record);

    Database db_;
    std::int32_t period_;
    std::vector<std::int64_t> scripIds_;  // by the run's scrip index
    Statement insertRecord_;
    std::int64_t sessionId_ = 0;
};

}  // namespace tickora::store
