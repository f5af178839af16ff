#include "core/shutdown.h"

#include "core/worker.h"
#include "rtd/rtd_client.h"
#include "tests/support/console_capture.h"
#include "tests/support/worker_files.h"

#include <gtest/gtest.h>

#include <thread>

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
        std::lock_guard lock(worker->barLock);
        worker->currentBars[0].pending = 0;
    });
    life.shutDown(true);  // waits 3000 ms for the feeder, then goes on
    EXPECT_EQ(theWorker.load(), nullptr);
    EXPECT_EQ(console.text(), "RTDClient Stopped\n");  // the RTD client is torn down all the same
    release.set();
    feeder.join();  // the feeder's last touches find the Worker alive
    delete worker;  // the program ends here instead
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
