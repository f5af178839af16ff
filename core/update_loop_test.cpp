#include "core/startup.h"

#include "core/worker.h"
#include "rtd/rtd_client.h"
#include "tests/support/console_capture.h"
#include "tests/support/scripted_rtd_server.h"
#include "tests/support/worker_files.h"

#include <gtest/gtest.h>

#include <thread>

namespace tickora {
namespace {

using namespace std::chrono_literals;

class UpdateLoop : public ::testing::Test {
protected:
    void SetUp() override {
        files.set("BarPeriod", "60000");
        worker = files.makeWorker();
        ASSERT_TRUE(worker->rtdClient->connect("Test.Loop"));
        ASSERT_TRUE(worker->rtdClient->startServer());
    }
    void TearDown() override {
        stop.set();
        if (loop.joinable()) loop.join();
    }
    void startLoop() {
        loop = std::thread([this] { runUpdateLoop(*worker, stop); });
    }
    bool refreshesReach(int count) {
        for (int i = 0; i < 2000 && server->refreshCalls() < count; ++i) std::this_thread::sleep_for(5ms);
        return server->refreshCalls() >= count;
    }

    testing::ConsoleCapture console;
    platform::ComPtr<testing::ScriptedRtdServer> server = testing::ScriptedRtdServer::make();
    testing::RegisteredServer registered{"Test.Loop", server};
    testing::WorkerFiles files;
    std::unique_ptr<Worker> worker;
    platform::Event stop = platform::Event::create(platform::Event::Reset::Manual, false);
    std::thread loop;
};

TEST_F(UpdateLoop, NotificationsThatArriveWhileBusyLeadToOneMoreRefresh) {
    // The first refresh holds the loop busy until the test has notified ten times.
    const auto busy = platform::Event::create(platform::Event::Reset::Manual, false);
    server->holdRefreshesUntil(busy);
    std::vector<std::pair<LONG, platform::OwnedVariant>> columns;
    columns.emplace_back(1, testing::str("10:15:23"));
    columns.emplace_back(7, testing::r8(101.25));
    server->queueRefresh(testing::refreshArray(std::move(columns)));
    startLoop();
    IRTDUpdateEvent* sink = server->callback();
    sink->UpdateNotify();
    ASSERT_TRUE(refreshesReach(1));
    for (int i = 0; i < 10; ++i) sink->UpdateNotify();
    busy.set();
    ASSERT_TRUE(refreshesReach(2));
    // Nothing is pending any more: the loop waits until it is stopped.
    EXPECT_FALSE(worker->rtdUpdateEvent.isSet());
    stop.set();
    loop.join();
    EXPECT_EQ(server->refreshCalls(), 2);
    EXPECT_EQ(worker->currentBars[0].ltp, 101.25);
}

TEST_F(UpdateLoop, AFailedRefreshIsTriedAgainWithoutANewNotification) {
    server->queueRefresh(nullptr, E_FAIL);
    std::vector<std::pair<LONG, platform::OwnedVariant>> columns;
    columns.emplace_back(1, testing::str("10:15:23"));
    columns.emplace_back(7, testing::r8(101.25));
    server->queueRefresh(testing::refreshArray(std::move(columns)));
    startLoop();
    server->callback()->UpdateNotify();  // the only notification
    ASSERT_TRUE(refreshesReach(2));
    stop.set();
    loop.join();
    EXPECT_EQ(worker->currentBars[0].ltp, 101.25);
    EXPECT_NE(console.text().find("RefreshData COM failure. - hr - -2147467259\n"), std::string::npos);
}

TEST_F(UpdateLoop, AnEmptyRefreshFoldsNothing) {
    startLoop();
    server->callback()->UpdateNotify();
    ASSERT_TRUE(refreshesReach(1));
    stop.set();
    loop.join();
    EXPECT_EQ(worker->currentHour, "");  // the accumulation never ran
}

}  // namespace
}  // namespace tickora
