#pragma once
// One output's writer thread and its bounded queue: a feed thread hands
// batches over (a cycle's records, a refresh's values) and never waits for
// the output; the writer thread writes them, oldest first.
//
// - The queue holds at most `limit` items (Batch::size(), each batch
//   counting `batchWeight` more); a batch that finds no room is dropped
//   whole and counted, "<output> behind - <n> <dropped> dropped", said once
//   the writer has caught up and every kBehindReportInterval while it has
//   not. A batch always finds room in an empty queue.
// - An output that cannot take a batch (BatchOutput::write() false) keeps
//   it first in the queue; the writer tries again with the next batch
//   handed over.
// - With `takeItems` set, a writer that finds several batches waiting
//   hands them to the output at once (BatchOutput::writeSeveral()): an
//   output that writes them in one go (one transaction, one flush) costs
//   less a batch the further behind it is, and so catches up.
// - While the writer is behind (output_backlog.h) it says so,
//   "<output> behind - <n> <items> waiting", at once and every
//   kBehindReportInterval; backlog() tells how far at any time.
// - stop() gives the writer `stopWait` to write what waits, then says what
//   it could not, "<output> - <n> <items> not written at the stop". A
//   writer still stuck in a write then is left to the end of the process:
//   it owns its share of the state and its output, and writes nothing more.
//
// Every line also goes to the error log.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/error_log.h"
#include "base/output_backlog.h"
#include "platform/sync.h"

namespace tickora {

// What a BoundedWriter writes to; every call comes on the writer's thread.
template <typename Batch>
class BatchOutput {
public:
    virtual ~BatchOutput() = default;
    // Before each round of writes; false when the output cannot take
    // anything now (what waits is tried again in the next round).
    virtual bool ready() { return true; }
    // False when the batch could not be written: it stays first in the
    // queue, and the round ends.
    virtual bool write(Batch& batch) = 0;
    // Several waiting batches, oldest first (BoundedWriterOptions::
    // takeItems); returns how many of them, from the first, were written:
    // the others stay first in the queue, and the round ends. By default
    // each is written in turn.
    virtual std::size_t writeSeveral(std::span<Batch> batches) {
        std::size_t written = 0;
        while (written < batches.size() && write(batches[written])) ++written;
        return written;
    }
    // After the last round of the stop; not for a writer left stuck.
    virtual void end() {}
};

struct BoundedWriterOptions {
    std::string output;  // starts each line: "Store"
    std::string items;  // what Batch::size() counts: "records"
    // Dropped batches are counted as items, or as batches of this name
    // ("refreshes") when it is set.
    std::string droppedBatches;
    std::size_t limit = 0;  // items that may wait
    std::size_t batchWeight = 0;  // what each waiting batch adds to them
    // 0: one batch per write. Otherwise the writer takes the waiting
    // batches that hold at most this many items together (at least one
    // batch) and hands them to writeSeveral() when there are several.
    std::size_t takeItems = 0;
    // 0: the writer is woken for each batch. Otherwise it looks for
    // batches every such round while they keep coming, and is woken only
    // after a quiet round or by a queue a quarter full: a wake for each
    // batch would cost the feed thread a system call each time.
    std::chrono::milliseconds round{0};
    std::chrono::milliseconds stopWait{1000};
};

namespace bounded_writer_detail {

// The lines, as the header above words them.
std::string droppedLine(const BoundedWriterOptions& options, std::uint64_t items, std::uint64_t batches);
std::string waitingLine(const BoundedWriterOptions& options, std::uint64_t items);
std::string notWrittenLine(const BoundedWriterOptions& options, std::uint64_t items);

// How often a writer whose output took nothing looks whether it is behind,
// when no batch comes to wake it.
inline constexpr std::chrono::seconds kIdleLook(1);

}  // namespace bounded_writer_detail

template <typename Batch>
class BoundedWriter {
public:
    // Starts the writer thread, whose first round comes at once (an output
    // that opens a file opens it then).
    BoundedWriter(std::shared_ptr<BatchOutput<Batch>> output, BoundedWriterOptions options);
    // stop(), when it was not called.
    ~BoundedWriter() { stop(); }
    BoundedWriter(const BoundedWriter&) = delete;
    BoundedWriter& operator=(const BoundedWriter&) = delete;

    // Takes the batch; never waits for the output. False when it found no
    // room: it is counted as dropped and left to the caller.
    bool write(Batch&& batch);
    // Waits until the writer has tried everything handed over so far, at
    // most `timeout`; true when all of it is written.
    bool flush(std::chrono::milliseconds timeout);
    // The bounded stop (see above); once.
    void stop();
    // The items handed over and not yet written, and the age of the oldest.
    Backlog backlog() const;

private:
    struct Shared;

    static void run(Shared& shared, BatchOutput<Batch>& output);

    std::shared_ptr<Shared> shared_;  // with the writer thread
    std::thread thread_;
    bool stopped_ = false;
};

// The queue and what the two threads tell each other. Shared with the
// writer thread, which may outlive the BoundedWriter when it is stuck in a
// write at the stop.
template <typename Batch>
struct BoundedWriter<Batch>::Shared {
    struct Waiting {
        Batch batch;
        BacklogTime handed;
    };
    // The batches taken for one write, oldest first, and their hand-overs.
    struct Taken {
        std::vector<Batch> batches;
        std::vector<BacklogTime> handed;
    };

    explicit Shared(BoundedWriterOptions made) : options(std::move(made)) {}

    bool hasWork() const TICKORA_REQUIRES(lock) { return triedUpTo < handed || stopping; }
    bool holdsAny() const TICKORA_REQUIRES(lock) { return !waiting.empty() || inHand; }
    std::size_t weight() const TICKORA_REQUIRES(lock) { return waitingItems + waiting.size() * options.batchWeight; }
    Backlog backlogAt(BacklogTime now) const TICKORA_REQUIRES(lock);
    std::optional<std::string> behindLine(BacklogTime now) TICKORA_REQUIRES(lock);
    std::optional<std::string> dropLine(BacklogTime now, bool caughtUp) TICKORA_REQUIRES(lock);

    // The writer thread's steps.
    std::optional<std::uint64_t> awaitRound(std::optional<std::string>& line);
    Taken take();
    void finished(Taken& taken, std::size_t written);
    bool endRound(std::uint64_t round, bool healthy, std::vector<std::string>& lines);
    void markEnded();

    const BoundedWriterOptions options;
    mutable platform::Lock lock;
    platform::Condition arrived;  // a batch for a sleeping writer, a flush, the stop
    platform::Condition settled;  // the writer went through what was handed over, or ended
    std::deque<Waiting> waiting TICKORA_GUARDED_BY(lock);
    std::size_t waitingItems TICKORA_GUARDED_BY(lock) = 0;
    // The batches being written, out of `waiting`: their items and the
    // oldest's hand-over.
    bool inHand TICKORA_GUARDED_BY(lock) = false;
    std::size_t inHandItems TICKORA_GUARDED_BY(lock) = 0;
    BacklogTime inHandSince TICKORA_GUARDED_BY(lock){};
    std::uint64_t droppedItems TICKORA_GUARDED_BY(lock) = 0;  // since the last drop line
    std::uint64_t droppedBatches TICKORA_GUARDED_BY(lock) = 0;
    std::uint64_t handed TICKORA_GUARDED_BY(lock) = 1;  // batches handed over (or dropped), and the first round
    std::uint64_t triedUpTo TICKORA_GUARDED_BY(lock) = 0;  // of `handed`, those the writer has gone through
    bool sleeping TICKORA_GUARDED_BY(lock) = false;  // the writer waits to be woken
    bool stopping TICKORA_GUARDED_BY(lock) = false;
    bool abandoned TICKORA_GUARDED_BY(lock) = false;  // the stop left the writer stuck
    bool ended TICKORA_GUARDED_BY(lock) = false;
    ReportInterval behindReports TICKORA_GUARDED_BY(lock);
    ReportInterval dropReports TICKORA_GUARDED_BY(lock);
};

template <typename Batch>
Backlog BoundedWriter<Batch>::Shared::backlogAt(BacklogTime now) const {
    Backlog backlog;
    backlog.waiting = waitingItems + inHandItems;
    if (inHand) {
        backlog.age = ageOf(inHandSince, now);
    } else if (!waiting.empty()) {
        backlog.age = ageOf(waiting.front().handed, now);
    }
    return backlog;
}

template <typename Batch>
std::optional<std::string> BoundedWriter<Batch>::Shared::behindLine(BacklogTime now) {
    const Backlog backlog = backlogAt(now);
    // A batch of no items that waits is as late as any other.
    if (!holdsAny() || backlog.age <= kBehindAfter || !behindReports.take(now)) return std::nullopt;
    return bounded_writer_detail::waitingLine(options, backlog.waiting);
}

template <typename Batch>
std::optional<std::string> BoundedWriter<Batch>::Shared::dropLine(BacklogTime now, bool caughtUp) {
    if (droppedBatches == 0) return std::nullopt;
    if (caughtUp) {
        dropReports.said(now);
    } else if (!dropReports.take(now)) {
        return std::nullopt;
    }
    const std::string line = bounded_writer_detail::droppedLine(options, droppedItems, droppedBatches);
    droppedItems = 0;
    droppedBatches = 0;
    return line;
}

// Waits for the next round and returns the batches handed over when it
// starts; nothing when the wait ended to look at an output that took
// nothing (`line`: the behind line that look found due).
template <typename Batch>
std::optional<std::uint64_t> BoundedWriter<Batch>::Shared::awaitRound(std::optional<std::string>& line) {
    platform::LockGuard guard(lock);
    const auto roundEnd = std::chrono::steady_clock::now() + options.round;
    bool quiet = options.round.count() == 0;
    while (!hasWork()) {
        if (!quiet) {
            quiet = !arrived.waitUntil(lock, roundEnd);
        } else if (!holdsAny()) {
            sleeping = true;
            arrived.wait(lock);
        } else {
            sleeping = true;
            if (!arrived.waitUntil(lock, std::chrono::steady_clock::now() + bounded_writer_detail::kIdleLook)) {
                sleeping = false;
                line = behindLine(backlogNow());
                return std::nullopt;
            }
        }
    }
    sleeping = false;
    return handed;
}

// The oldest waiting batch, and those after it that fit in `takeItems`,
// now in hand; none when none waits.
template <typename Batch>
typename BoundedWriter<Batch>::Shared::Taken BoundedWriter<Batch>::Shared::take() {
    platform::LockGuard guard(lock);
    Taken taken;
    if (waiting.empty() || abandoned) return taken;
    inHand = true;
    inHandItems = 0;
    inHandSince = waiting.front().handed;
    do {
        const std::size_t items = waiting.front().batch.size();
        inHandItems += items;
        waitingItems -= items;
        taken.batches.push_back(std::move(waiting.front().batch));
        taken.handed.push_back(waiting.front().handed);
        waiting.pop_front();
    } while (options.takeItems > 0 && !waiting.empty() &&
             inHandItems + waiting.front().batch.size() <= options.takeItems);
    return taken;
}

// Of the batches in hand, the first `written` are written; the others go
// back first into the queue, in their order.
template <typename Batch>
void BoundedWriter<Batch>::Shared::finished(Taken& taken, std::size_t written) {
    platform::LockGuard guard(lock);
    for (std::size_t i = taken.batches.size(); i > written; --i) {
        waitingItems += taken.batches[i - 1].size();
        waiting.push_front({std::move(taken.batches[i - 1]), taken.handed[i - 1]});
    }
    taken.batches.erase(taken.batches.begin() + static_cast<std::ptrdiff_t>(written), taken.batches.end());
    inHand = false;
    inHandItems = 0;
}

// Ends a round that started with `round` batches handed over; true when
// it was the writer's last.
template <typename Batch>
bool BoundedWriter<Batch>::Shared::endRound(std::uint64_t round, bool healthy, std::vector<std::string>& lines) {
    platform::LockGuard guard(lock);
    if (!abandoned) {
        const BacklogTime now = backlogNow();
        // Drops are said only by an output that writes again: a stopped
        // one says why it stopped first.
        if (healthy) {
            if (auto line = dropLine(now, waiting.empty())) lines.push_back(std::move(*line));
        }
        if (auto line = behindLine(now)) lines.push_back(std::move(*line));
    }
    triedUpTo = round;
    settled.notifyAll();
    return abandoned || (stopping && (waiting.empty() || !healthy));
}

template <typename Batch>
void BoundedWriter<Batch>::Shared::markEnded() {
    platform::LockGuard guard(lock);
    ended = true;
    settled.notifyAll();
}

template <typename Batch>
BoundedWriter<Batch>::BoundedWriter(std::shared_ptr<BatchOutput<Batch>> output, BoundedWriterOptions options)
    : shared_(std::make_shared<Shared>(std::move(options))) {
    thread_ = std::thread([shared = shared_, output = std::move(output)] { run(*shared, *output); });
}

template <typename Batch>
void BoundedWriter<Batch>::run(Shared& shared, BatchOutput<Batch>& output) {
    for (;;) {
        std::optional<std::string> look;
        const std::optional<std::uint64_t> round = shared.awaitRound(look);
        if (look) logError(*look);
        if (!round) continue;
        bool healthy = output.ready();
        while (healthy) {
            typename Shared::Taken taken = shared.take();
            if (taken.batches.empty()) break;
            const std::size_t written = taken.batches.size() == 1 ? (output.write(taken.batches.front()) ? 1 : 0)
                                                                  : output.writeSeveral(taken.batches);
            healthy = written == taken.batches.size();
            shared.finished(taken, written);
            // The batches written are freed here, outside the lock.
        }
        std::vector<std::string> lines;
        const bool last = shared.endRound(*round, healthy, lines);
        for (const std::string& line : lines) logError(line);
        if (last) break;
    }
    bool abandoned = false;
    {
        platform::LockGuard guard(shared.lock);
        abandoned = shared.abandoned;
    }
    if (!abandoned) output.end();
    shared.markEnded();
}

template <typename Batch>
bool BoundedWriter<Batch>::write(Batch&& batch) {
    const BacklogTime now = backlogNow();
    const std::size_t items = batch.size();
    bool accepted = false;
    bool wake = false;
    std::optional<std::string> behind;
    {
        Shared& s = *shared_;
        platform::LockGuard guard(s.lock);
        ++s.handed;
        const std::size_t weight = s.weight();
        accepted = s.waiting.empty() || weight + items + s.options.batchWeight <= s.options.limit;
        if (accepted) {
            const std::size_t quarter = s.options.limit / 4;
            const bool quarterFull = weight < quarter && weight + items + s.options.batchWeight >= quarter;
            s.waiting.push_back({std::move(batch), now});
            s.waitingItems += items;
            wake = s.options.round.count() == 0 || std::exchange(s.sleeping, false) || quarterFull;
        } else {
            s.droppedItems += items;
            ++s.droppedBatches;
            // Even a dropped batch wakes a writer that waits: an output
            // that stopped is tried again.
            wake = s.options.round.count() == 0 || std::exchange(s.sleeping, false);
        }
        behind = s.behindLine(now);
    }
    if (wake) shared_->arrived.notifyOne();
    if (behind) logError(*behind);
    return accepted;
}

template <typename Batch>
bool BoundedWriter<Batch>::flush(std::chrono::milliseconds timeout) {
    Shared& s = *shared_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    platform::LockGuard guard(s.lock);
    const std::uint64_t handed = s.handed;
    s.arrived.notifyOne();
    while (!s.ended && s.triedUpTo < handed) {
        if (!s.settled.waitUntil(s.lock, deadline)) break;
    }
    return !s.holdsAny() && s.triedUpTo >= handed;
}

template <typename Batch>
void BoundedWriter<Batch>::stop() {
    if (std::exchange(stopped_, true)) return;
    Shared& s = *shared_;
    bool ended = false;
    std::uint64_t left = 0;
    std::optional<std::string> drops;
    {
        const auto deadline = std::chrono::steady_clock::now() + s.options.stopWait;
        platform::LockGuard guard(s.lock);
        s.stopping = true;
        s.arrived.notifyOne();
        while (!s.ended) {
            if (!s.settled.waitUntil(s.lock, deadline)) break;
        }
        ended = s.ended;
        s.abandoned = !ended;
        left = s.waitingItems + s.inHandItems;
        // Drops a stopped output never got to say.
        if (s.droppedBatches > 0) drops = s.dropLine(backlogNow(), true);
    }
    if (ended) {
        thread_.join();
    } else {
        thread_.detach();
    }
    if (drops) logError(*drops);
    if (left > 0) logError(bounded_writer_detail::notWrittenLine(s.options, left));
}

template <typename Batch>
Backlog BoundedWriter<Batch>::backlog() const {
    Shared& s = *shared_;
    platform::LockGuard guard(s.lock);
    return s.backlogAt(backlogNow());
}

}  // namespace tickora
