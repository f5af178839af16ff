#include "store/store_writer.h"

#include <span>
#include <string>
#include <utility>

#include "base/error_log.h"
#include "platform/sync.h"
#include "store/tick_store.h"

namespace tickora::store {

// Opens the store and writes the cycles into it; lives on the writer
// thread, but for the stop time, which the stop hands over.
class StoreWriter::Output : public BatchOutput<StoredCycle> {
public:
    explicit Output(StoreRun run) : run_(std::move(run)) {}

    void setStopTime(std::optional<std::int64_t> stopTime) {
        platform::LockGuard guard(stopTimeLock_);
        stopTime_ = stopTime;
    }

    // Opens the store when it is not open.
    bool ready() override { return store_ || open(); }
    // False after a failure, which is reported once.
    bool write(StoredCycle& cycle) override { return writeSeveral(std::span(&cycle, 1)) == 1; }
    // All of the cycles in one transaction, or none.
    std::size_t writeSeveral(std::span<StoredCycle> cycles) override;
    // Closes the session with the stop time.
    void end() override;

private:
    bool open();
    void failed(const std::string& reason);

    const StoreRun run_;
    std::optional<TickStore> store_;
    std::optional<std::int64_t> sessionId_;  // once the run's session is in the store
    bool stopped_ = false;  // reported, until the store is written again

    platform::Lock stopTimeLock_;
    std::optional<std::int64_t> stopTime_ TICKORA_GUARDED_BY(stopTimeLock_);
};

namespace {

BoundedWriterOptions storeWriterOptions(std::size_t queueLimit, std::chrono::milliseconds stopWait) {
    BoundedWriterOptions options;
    options.output = "Store";
    options.items = "records";
    options.limit = queueLimit;
    // A store that is behind writes all the cycles that wait in one
    // transaction: one commit, each scrip's newest index page written once
    // for all of its records. The further behind, the less a record costs.
    options.takeItems = queueLimit;
    options.stopWait = stopWait;
    return options;
}

}  // namespace

StoreWriter::StoreWriter(StoreRun run, std::size_t queueLimit, std::chrono::milliseconds stopWait)
    : output_(std::make_shared<Output>(std::move(run))), writer_(output_, storeWriterOptions(queueLimit, stopWait)) {}

StoreWriter::~StoreWriter() { stop(std::nullopt); }

// A cycle that finds no room is counted by the writer; even it makes the
// writer try a stopped store again.
void StoreWriter::write(StoredCycle&& cycle) { writer_.write(std::move(cycle)); }

bool StoreWriter::flush(std::chrono::milliseconds timeout) { return writer_.flush(timeout); }

void StoreWriter::stop(std::optional<std::int64_t> stopTime) {
    if (std::exchange(stopped_, true)) return;
    output_->setStopTime(stopTime);
    writer_.stop();
}

bool StoreWriter::Output::open() {
    try {
        store_.emplace(run_, sessionId_);
        sessionId_ = store_->sessionId();
    } catch (const StoreError& error) {
        store_.reset();
        failed(error.what());
        return false;
    }
    if (std::exchange(stopped_, false)) logError("Store writes again - " + run_.path);
    return true;
}

std::size_t StoreWriter::Output::writeSeveral(std::span<StoredCycle> cycles) {
    if (!store_ && !open()) return 0;
    try {
        store_->writeCycles(cycles);
        return cycles.size();
    } catch (const StoreError& error) {
        // Opened again at the next try: a store replaced, freed or unlocked
        // in the meantime is found as it then is.
        store_.reset();
        failed(error.what());
        return 0;
    }
}

void StoreWriter::Output::failed(const std::string& reason) {
    if (std::exchange(stopped_, true)) return;
    logError("Store stopped - " + reason + " - " + run_.path);
}

void StoreWriter::Output::end() {
    std::optional<std::int64_t> stopTime;
    {
        platform::LockGuard guard(stopTimeLock_);
        stopTime = stopTime_;
    }
    if (!store_ || !stopTime) return;
    try {
        store_->endSession(*stopTime);
    } catch (const StoreError& error) {
        failed(error.what());
    }
}

}  // namespace tickora::store
