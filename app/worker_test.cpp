#include "app/worker.h"

#include <cmath>
#include <gtest/gtest.h>

#include "base/failure.h"
#include "rtd/rtd_client.h"
#include "tests/support/bar_tables.h"
#include "tests/support/console_capture.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/worker_files.h"

namespace tickora {
namespace {

TEST(Worker, BuildsItsTablesAndTopicMapFromTheSettings) {
    testing::FixedClock clock(2024, 3, 7, 10, 0, 0);
    platform::ScopedClock scoped(clock);
    testing::ConsoleCapture console;
    testing::WorkerFiles files;
    files.scrips({"A;AA;ltp", "B;BB;ltp"});
    auto worker = files.makeWorker();
    EXPECT_EQ(worker->todayDate, "20240307");
    testing::withBars(worker->bars, [](testing::BarTables bars) {
        ASSERT_EQ(bars.current.size(), 2u);
        ASSERT_EQ(bars.previous.size(), 2u);
        EXPECT_TRUE(std::isinf(bars.current[1].low));
        EXPECT_EQ(bars.current[1].pending, 0);
    });
    EXPECT_EQ(worker->updateLoop.accumulator().topicMap().size(), 16);
    EXPECT_FALSE(worker->updateLoop.accumulator().topicMap().lookup(16));
    EXPECT_FALSE(worker->updateLoop.accumulator().topicMap().lookup(-1));
    EXPECT_FALSE(worker->updateLoop.recorder());  // no Record setting
    EXPECT_FALSE(worker->stopEvent.isSet());
    // The update sink finds the update event by its name.
    EXPECT_TRUE(platform::Event::openExisting(worker->updateLoop.updateEventName()));
    worker.reset();
    EXPECT_EQ(console.text(), "RTDClient Stopped\n");
}

TEST(Worker, FailedConstructionRaisesTheSettingsText) {
    testing::WorkerFiles files;
    files.set("RefreshPeriod", "");
    EXPECT_THROW(
        {
            try {
                files.makeWorker();
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.text(), "Refresh period should be between 50 and 1000");
                throw;
            }
        },
        Failure);
}

}  // namespace
}  // namespace tickora
