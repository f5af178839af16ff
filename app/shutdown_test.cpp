#include "app/shutdown.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "app/worker.h"
#include "rtd/rtd_client.h"
#include "tests/support/bar_tables.h"
#include "tests/support/console_capture.h"
#include "tests/support/worker_files.h"

namespace tickora {
namespace {

using namespace std::chrono_literals;

class Shutdown : public ::testing::Test {
protected:
    void SetUp() override {
        worker = files.makeWorker().release();
        theWorker.store(worker);
    }
    void TearDown() override { theWorker.store(nullptr); }

    testing::ConsoleCapture console;
    testing::WorkerFiles files;
    Worker* worker = nullptr;
    Lifecycle life;  // a lifecycle of the test's own, not the program's
};

TEST_F(Shutdown, AConfirmedFeederLetsTheWorkerGo) {
    life.feederStarted();
    std::thread feeder([&] {
        worker->stopEvent.wait();
        const platform::Event stopped = worker->feederStoppedEvent;
        stopped.set();
        life.feederFinished(false);
    });
    life.shutDown(true);
    feeder.join();
    EXPECT_EQ(theWorker.load(), nullptr);
    EXPECT_EQ(console.text(), "RTDClient Stopped\n");
    EXPECT_TRUE(life.mainStopRequested().isSet());
}

TEST_F(Shutdown, AFeederThatMissesTheWaitKeepsWhatItUses) {
    life.feederStarted();
    const auto release = platform::Event::create(platform::Event::Reset::Manual, false);
    std::thread feeder([&] {
        worker->stopEvent.wait();
        release.wait();  // still busy after the shutdown gave up waiting
        testing::withBars(worker->bars, [](testing::BarTables bars) { bars.current[0].pending = 0; });
    });
    life.shutDown(true);  // waits 3000 ms for the feeder, then goes on
    EXPECT_EQ(theWorker.load(), nullptr);
    // The feeder ends with the process: its line is said for it, and the RTD
    // client is torn down all the same.
    EXPECT_EQ(console.text(), "Velquor Thread Stopped\nRTDClient Stopped\n");
    release.set();
    feeder.join();  // the feeder's last touches find the Worker alive
    delete worker;  // the program ends here instead
}

TEST_F(Shutdown, AStopBeforeTheFeederStartedStillSaysBothStopLines) {
    life.shutDown(true);  // waits 3000 ms for a feeder that never comes
    EXPECT_EQ(theWorker.load(), nullptr);
    EXPECT_EQ(console.text(), "Velquor Thread Stopped\nRTDClient Stopped\n");
}

TEST_F(Shutdown, AMainThreadStuckInACallKeepsTheWorkerAndTheStopGoesOn) {
    life.feederStarted();
    std::thread feeder([&] {
        worker->stopEvent.wait();
        worker->feederStoppedEvent.set();
        life.feederFinished(false);
    });
    const auto started = std::chrono::steady_clock::now();
    life.shutDown(false);  // the main thread never lets go
    feeder.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, kMainReleaseWait + kFeederStopWait);
    EXPECT_TRUE(worker->stopEvent.isSet());  // the feeder was stopped all the same
    EXPECT_EQ(console.text(), "RTDClient Stopped\n");  // the server is told all the same
    EXPECT_EQ(theWorker.load(), nullptr);
    delete worker;  // the end of the process takes it in the program
}

TEST_F(Shutdown, TheProcessWaitsForTheFeedersLastLine) {
    life.feederStarted();
    std::atomic<bool> lineWritten{false};
    std::thread feeder([&] {
        worker->stopEvent.wait();
        const platform::Event stopped = worker->feederStoppedEvent;
        stopped.set();
        std::this_thread::sleep_for(50ms);  // the line comes after the event
        lineWritten.store(true);
        life.feederFinished(false);
    });
    life.shutDown(true);
    EXPECT_TRUE(lineWritten.load());
    feeder.join();
}

TEST_F(Shutdown, RunsOnlyOnce) {
    worker->feederStoppedEvent.set();
    life.shutDown(true);
    console.clear();
    theWorker.store(worker = files.makeWorker().release());
    life.shutDown(true);
    EXPECT_EQ(console.text(), "");
    EXPECT_EQ(theWorker.load(), worker);
    delete worker;
}

}  // namespace
}  // namespace tickora
