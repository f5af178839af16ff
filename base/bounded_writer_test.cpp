#include "base/bounded_writer.h"

#include <gtest/gtest.h>
#include <span>
#include <utility>

#include "platform/sync.h"
#include "tests/support/console_capture.h"
#include "tests/support/fixed_clock.h"

namespace tickora {
namespace {

using namespace std::chrono_literals;
using Batch = std::vector<int>;

// An output whose writes wait until the test opens it: a disk that stops
// answering. Shared with the output, which a stop may leave stuck past the
// test's end.
struct Gate {
    void open() {
        platform::LockGuard guard(lock);
        opened = true;
        changed.notifyAll();
    }
    void awaitWriting() {
        platform::LockGuard guard(lock);
        while (!writing) changed.wait(lock);
    }
    // Until the writer thread let go of the output; false after 20 s.
    bool awaitGone() {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        platform::LockGuard guard(lock);
        while (!gone) {
            if (!changed.waitUntil(lock, deadline)) return gone;
        }
        return true;
    }
    std::vector<int> items() {
        platform::LockGuard guard(lock);
        return written;
    }

    platform::Lock lock;
    platform::Condition changed;
    bool opened TICKORA_GUARDED_BY(lock) = false;
    bool writing TICKORA_GUARDED_BY(lock) = false;
    bool gone TICKORA_GUARDED_BY(lock) = false;
    std::vector<int> written TICKORA_GUARDED_BY(lock);
};

class GatedOutput : public BatchOutput<Batch> {
public:
    explicit GatedOutput(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    ~GatedOutput() override {
        platform::LockGuard guard(gate_->lock);
        gate_->gone = true;
        gate_->changed.notifyAll();
    }

    bool write(Batch& batch) override {
        platform::LockGuard guard(gate_->lock);
        gate_->writing = true;
        gate_->changed.notifyAll();
        while (!gate_->opened) gate_->changed.wait(gate_->lock);
        gate_->written.insert(gate_->written.end(), batch.begin(), batch.end());
        return true;
    }

private:
    std::shared_ptr<Gate> gate_;
};

// Records how the batches came: one list per call, the first call held
// until the test opens the gate; its one partial writeSeveral() writes
// only the first batch, as an output that failed after it.
class TakingOutput : public BatchOutput<Batch> {
public:
    explicit TakingOutput(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}

    bool write(Batch& batch) override { return writeSeveral(std::span(&batch, 1)) == 1; }
    std::size_t writeSeveral(std::span<Batch> batches) override {
        platform::LockGuard guard(gate_->lock);
        gate_->writing = true;
        gate_->changed.notifyAll();
        while (!gate_->opened) gate_->changed.wait(gate_->lock);
        const std::size_t written = batches.size() > 1 && std::exchange(partial_, false) ? 1 : batches.size();
        calls_.emplace_back(batches.begin(), batches.end());
        calls_.back().resize(written);
        return written;
    }
    void failOnceAfterTheFirst() {
        platform::LockGuard guard(gate_->lock);
        partial_ = true;
    }
    std::vector<std::vector<Batch>> calls() {
        platform::LockGuard guard(gate_->lock);
        return calls_;
    }

private:
    std::shared_ptr<Gate> gate_;
    bool partial_ = false;  // under the gate's lock
    std::vector<std::vector<Batch>> calls_;  // under the gate's lock
};

BoundedWriterOptions testOptions(std::size_t limit = 100) {
    BoundedWriterOptions options;
    options.output = "Test";
    options.items = "items";
    options.limit = limit;
    options.stopWait = 50ms;
    return options;
}

class BoundedWriterTest : public ::testing::Test {
protected:
    testing::FixedClock clock{2026, 12, 22, 10, 0, 0};
    platform::ScopedClock useClock{clock};
    testing::ConsoleCapture console;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

// The writer is stuck with [1, 2]; [3] waits behind it. Each step sets the
// clock and hands over a batch of nothing, whose hand-over looks at the age.
TEST_F(BoundedWriterTest, ABehindWriterSaysSoAtOnceAndEveryTenSecondsWhileItStaysBehind) {
    BoundedWriter<Batch> writer(std::make_shared<GatedOutput>(gate), testOptions());
    writer.write({1, 2});
    gate->awaitWriting();
    writer.write({3});
    const struct {
        int second;
        bool said;
    } steps[] = {
        {0, false},  {5, false},  // not behind yet: waited 5 s at most
        {6, true},  // behind: said at once
        {15, false}, {16, true},  // then every 10 s
        {25, false}, {40, true},
    };
    int lines = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.second);
        clock.setTime(10, 0, step.second);
        writer.write({});
        if (step.said) ++lines;
        std::string expected;
        for (int i = 0; i < lines; ++i) expected += "Test behind - 3 items waiting\n";
        EXPECT_EQ(console.text(), expected);
        const Backlog backlog = writer.backlog();
        EXPECT_EQ(backlog.waiting, 3u);
        EXPECT_EQ(backlog.age, std::chrono::seconds(step.second));
    }
    gate->open();
    ASSERT_TRUE(writer.flush(20s));
    EXPECT_EQ(gate->items(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(writer.backlog().waiting, 0u);
    clock.setTime(10, 1, 0);
    writer.write({4});
    ASSERT_TRUE(writer.flush(20s));
    EXPECT_EQ(console.text(),
              "Test behind - 3 items waiting\nTest behind - 3 items waiting\n"
              "Test behind - 3 items waiting\n");
}

// [1] holds the writer up while four batches wait; then they go over
// together, as many as fit in takeItems (4). An output that wrote only the
// first keeps the others first in the queue, in their order.
TEST_F(BoundedWriterTest, ABehindWriterHandsTheWaitingBatchesOverTogether) {
    const struct {
        const char* name;
        bool partial;
        std::vector<std::vector<Batch>> calls;
    } cases[] = {
        {"all written", false, {{{1}}, {{2, 3}, {4}}, {{5, 6}, {7}}, {{8}}}},
        {"the second call wrote one", true, {{{1}}, {{2, 3}}, {{4}, {5, 6}, {7}}, {{8}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto caseGate = std::make_shared<Gate>();
        auto output = std::make_shared<TakingOutput>(caseGate);
        BoundedWriterOptions options = testOptions();
        options.takeItems = 4;
        BoundedWriter<Batch> writer(output, options);
        writer.write({1});
        caseGate->awaitWriting();
        for (Batch batch : {Batch{2, 3}, Batch{4}, Batch{5, 6}, Batch{7}}) writer.write(std::move(batch));
        if (c.partial) output->failOnceAfterTheFirst();
        caseGate->open();
        writer.flush(20s);  // the batches handed over during the round are tried again at once
        writer.write({8});
        ASSERT_TRUE(writer.flush(20s));
        EXPECT_EQ(output->calls(), c.calls);
        EXPECT_EQ(writer.backlog().waiting, 0u);
    }
}

TEST_F(BoundedWriterTest, AStopLeavesAStuckOutputAndSaysWhatItCouldNotWriteAndDropped) {
    {
        BoundedWriter<Batch> writer(std::make_shared<GatedOutput>(gate), testOptions(3));
        EXPECT_TRUE(writer.write({1}));
        gate->awaitWriting();
        EXPECT_TRUE(writer.write({2, 3}));
        EXPECT_FALSE(writer.write({4, 5}));  // two wait: no room for two more
        EXPECT_TRUE(console.text().empty()) << console.text();
        writer.stop();
        EXPECT_EQ(console.text(), "Test behind - 2 items dropped\nTest - 3 items not written at the stop\n");
    }
    // The writer left stuck ends its write, takes nothing more and ends.
    gate->open();
    ASSERT_TRUE(gate->awaitGone());
    EXPECT_EQ(gate->items(), (std::vector<int>{1}));
    EXPECT_EQ(console.text(), "Test behind - 2 items dropped\nTest - 3 items not written at the stop\n");
}

}  // namespace
}  // namespace tickora
