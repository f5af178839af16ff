#include "store/store_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "base/error_log.h"
#include "base/text.h"
#include "store/tick_store.h"

namespace tickora::store {
namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

constexpr std::chrono::seconds kBehindReportInterval(10);

}  // namespace

// The cycles waiting for the writer thread, and what the two threads tell
// each other. Shared with the writer thread, which may outlive the
// StoreWriter when it is stuck in a write at the end of the run.
struct StoreWriter::Queue {
    explicit Queue(std::size_t recordLimit) : limit(recordLimit) {}

    const std::size_t limit;
    std::mutex mutex;
    std::condition_variable arrived;  // a cycle, a flush or the stop
    std::condition_variable settled;  // the writer has tried what was handed over, or ended
    // The writer takes the oldest cycle without removing it, and removes it
    // once written: a deque keeps it in place while cycles are added.
    std::deque<StoredCycle> cycles;
    std::size_t records = 0;  // in `cycles`
    std::uint64_t dropped = 0;  // records, since the writer last reported
    std::uint64_t handed = 0;  // cycles handed over (or dropped), and the open
    std::uint64_t tried = 0;  // of `handed`, those the writer has gone through
    bool stopping = false;
    std::optional<std::int64_t> stopTime;
    bool ended = false;
    std::thread thread;
};

// Opens the store and writes the cycles into it; lives on the writer thread.
class StoreWriter::Writer {
public:
    explicit Writer(StoreRun run) : run_(std::move(run)) {}

    void run(Queue& queue);

private:
    // Writes the cycle, opening the store first when it is not open; false
    // after a failure, which is reported once.
    bool write(const StoredCycle& cycle);
    bool open();
    void failed(const std::string& reason);
    void reportDrops(Queue& queue, std::unique_lock<std::mutex>& lock, bool caughtUp);
    void end(const std::optional<std::int64_t>& stopTime);

    const StoreRun run_;
    std::optional<TickStore> store_;
    std::optional<std::int64_t> sessionId_;  // once the run's session is in the store
    bool stopped_ = false;  // reported, until the store is written again
    SteadyTime nextDropReport_ = SteadyTime::min();
};

StoreWriter::StoreWriter(StoreRun run, std::size_t queueLimit) : queue_(std::make_shared<Queue>(queueLimit)) {
    queue_->handed = 1;  // the open
    queue_->thread = std::thread([queue = queue_, writer = std::make_shared<Writer>(std::move(run))] {
        writer->run(*queue);
    });
}

StoreWriter::~StoreWriter() { stop(std::nullopt); }

void StoreWriter::write(StoredCycle&& cycle) {
    {
        std::lock_guard lock(queue_->mutex);
        ++queue_->handed;
        if (!queue_->cycles.empty() && queue_->records + cycle.size() > queue_->limit) {
            queue_->dropped += cycle.size();
        } else {
            queue_->records += cycle.size();
            queue_->cycles.push_back(std::move(cycle));
        }
    }
    // Even a dropped cycle wakes the writer: a stopped store is tried again.
    queue_->arrived.notify_one();
}

bool StoreWriter::flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(queue_->mutex);
    const std::uint64_t handed = queue_->handed;
    queue_->settled.wait_for(lock, timeout, [&] { return queue_->ended || queue_->tried >= handed; });
    return queue_->cycles.empty() && queue_->tried >= handed;
}

void StoreWriter::stop(std::optional<std::int64_t> stopTime) {
    if (std::exchange(stopped_, true)) return;
    std::unique_lock lock(queue_->mutex);
    queue_->stopping = true;
    queue_->stopTime = stopTime;
    queue_->arrived.notify_one();
    if (queue_->settled.wait_for(lock, kStoreStopWait, [&] { return queue_->ended; })) {
        lock.unlock();
        queue_->thread.join();
    } else {
        queue_->thread.detach();
    }
}

void StoreWriter::Writer::run(Queue& queue) {
    std::unique_lock lock(queue.mutex);
    for (;;) {
        queue.arrived.wait(lock, [&] { return queue.tried < queue.handed || queue.stopping; });
        const std::uint64_t handed = queue.handed;
        bool healthy = true;
        lock.unlock();
        if (!store_) healthy = open();
        lock.lock();
        while (healthy && !queue.cycles.empty()) {
            const StoredCycle& cycle = queue.cycles.front();
            lock.unlock();
            healthy = write(cycle);
            lock.lock();
            if (!healthy) break;
            queue.records -= queue.cycles.front().size();
            queue.cycles.pop_front();
        }
        if (healthy) reportDrops(queue, lock, queue.cycles.empty());
        queue.tried = handed;
        queue.settled.notify_all();
        if (queue.stopping && (queue.cycles.empty() || !healthy)) break;
    }
    const std::optional<std::int64_t> stopTime = queue.stopTime;
    lock.unlock();
    end(stopTime);
    lock.lock();
    queue.ended = true;
    queue.settled.notify_all();
}

bool StoreWriter::Writer::open() {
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

bool StoreWriter::Writer::write(const StoredCycle& cycle) {
    if (!store_ && !open()) return false;
    try {
        store_->writeCycle(cycle);
        return true;
    } catch (const StoreError& error) {
        // Opened again at the next try: a store replaced, freed or unlocked
        // in the meantime is found as it then is.
        store_.reset();
        failed(error.what());
        return false;
    }
}

void StoreWriter::Writer::failed(const std::string& reason) {
    if (std::exchange(stopped_, true)) return;
    logError("Store stopped - " + reason + " - " + run_.path);
}

void StoreWriter::Writer::reportDrops(Queue& queue, std::unique_lock<std::mutex>& lock, bool caughtUp) {
    // Drops are said once the writer has caught up, and every
    // kBehindReportInterval while it has not.
    const SteadyTime now = std::chrono::steady_clock::now();
    if (queue.dropped == 0 || (!caughtUp && now < nextDropReport_)) return;
    const std::uint64_t dropped = std::exchange(queue.dropped, 0);
    nextDropReport_ = now + kBehindReportInterval;
    lock.unlock();
    logError((Text("Store behind - ") << dropped << " records dropped").str());
    lock.lock();
}

void StoreWriter::Writer::end(const std::optional<std::int64_t>& stopTime) {
    if (!store_ || !stopTime) return;
    try {
        store_->endSession(*stopTime);
    } catch (const StoreError& error) {
        failed(error.what());
    }
}

}  // namespace tickora::store
