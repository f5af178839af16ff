#include "app/update_loop.h"

#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include "app/worker.h"
#include "platform/peer_gone.h"
#include "rtd/callback_impl.h"
#include "rtd/rtd_client.h"
#include "tests/support/bar_tables.h"
#include "tests/support/console_capture.h"
#include "tests/support/program_run.h"
#include "tests/support/scripted_rtd_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/worker_files.h"

namespace tickora {
namespace {

using namespace std::chrono_literals;

class UpdateLoop : public ::testing::Test {
protected:
    void SetUp() override {
        files.set("BarPeriod", "60000").set("HeartbeatInterval", "50");
        worker = files.makeWorker();
        ASSERT_TRUE(worker->updateLoop.rtdClient().connect("Test.Loop"));
        ASSERT_TRUE(worker->updateLoop.rtdClient().startServer());
    }
    void TearDown() override {
        stop.set();
        if (loop.joinable()) loop.join();
    }
    void startLoop() {
        loop = std::thread([this] { worker->updateLoop.run(stop); });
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
    worker->updateLoop.rtdClient().connectTopic(7, "ACC-EQ", "LTP");
    worker->updateLoop.rtdClient().connectTopic(1, "ACC-EQ", "LTT");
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
    EXPECT_FALSE(platform::Event::openExisting(worker->updateLoop.updateEventName()).isSet());
    stop.set();
    loop.join();
    EXPECT_EQ(server->refreshCalls(), 2);
    EXPECT_EQ(testing::withBars(worker->bars, [](testing::BarTables bars) { return bars.current[0].ltp; }), 101.25);
}

// Two Tickoras of one login (a desk feed's publisher and its reader) each
// wait for their own server: a notification wakes only the loop of the
// client it was meant for, never the other's, which would take it and leave
// the values waiting at the server.
TEST(UpdateEvents, EachLoopHasItsOwnSoThatNoLoopTakesAnothersNotification) {
    testing::ConsoleCapture console;
    testing::WorkerFiles firstFiles;
    testing::WorkerFiles secondFiles;
    const auto first = firstFiles.makeWorker();
    const auto second = secondFiles.makeWorker();
    const platform::Event firstEvent = platform::Event::openExisting(first->updateLoop.updateEventName());
    const platform::Event secondEvent = platform::Event::openExisting(second->updateLoop.updateEventName());
    ASSERT_TRUE(firstEvent);
    ASSERT_TRUE(secondEvent);
    createUpdateSink(second->updateLoop.updateEventName())->UpdateNotify();
    EXPECT_FALSE(firstEvent.isSet());
    EXPECT_TRUE(secondEvent.waitFor(std::chrono::milliseconds(0)));
    createUpdateSink(first->updateLoop.updateEventName())->UpdateNotify();
    EXPECT_FALSE(secondEvent.isSet());
    EXPECT_TRUE(firstEvent.waitFor(std::chrono::milliseconds(0)));
}

TEST_F(UpdateLoop, AFailedRefreshIsTriedAgainWithoutANewNotification) {
    server->queueRefresh(nullptr, E_FAIL);
    worker->updateLoop.rtdClient().connectTopic(7, "ACC-EQ", "LTP");
    worker->updateLoop.rtdClient().connectTopic(1, "ACC-EQ", "LTT");
    std::vector<std::pair<LONG, platform::OwnedVariant>> columns;
    columns.emplace_back(1, testing::str("10:15:23"));
    columns.emplace_back(7, testing::r8(101.25));
    server->queueRefresh(testing::refreshArray(std::move(columns)));
    startLoop();
    server->callback()->UpdateNotify();  // the only notification
    ASSERT_TRUE(refreshesReach(2));
    stop.set();
    loop.join();
    EXPECT_EQ(testing::withBars(worker->bars, [](testing::BarTables bars) { return bars.current[0].ltp; }), 101.25);
    EXPECT_NE(console.text().find("RefreshData COM failure. - hr - -2147467259\n"), std::string::npos);
}

TEST_F(UpdateLoop, AServerThatStopsAnsweringHeartbeatsIsMadeAgainWithItsTopics) {
    worker->updateLoop.rtdClient().connectTopic(7, "ACC-EQ", "LTP");
    worker->updateLoop.rtdClient().connectTopic(1, "ACC-EQ", "LTT");
    // Silent, and then no longer active: a Heartbeat answer of 0.
    server->answerHeartbeat(S_OK, 0);
    startLoop();
    ASSERT_TRUE(testing::eventually([&] { return console.text().find("RTD Server Back") != std::string::npos; }));
    server->answerHeartbeat(S_OK, 1);
    stop.set();
    loop.join();
    const auto calls = server->calls();
    const auto lost = std::find(calls.begin(), calls.end(), "Heartbeat");
    ASSERT_NE(lost, calls.end());
    // Nothing is said to the old server; the new one is started and gets
    // every topic under its old id.
    EXPECT_EQ(std::vector<std::string>(lost, lost + 4),
              (std::vector<std::string>{"Heartbeat", "ServerStart", "ConnectData 1", "ConnectData 7"}));
    EXPECT_NE(console.text().find("RTD Server Lost - no heartbeat\nRTD Application Connected \n"
                                  "RTD Server Started \nRTD Server Back - 2 topics connected\n"),
              std::string::npos)
        << console.text();
}

TEST_F(UpdateLoop, AHeartbeatThatFailsOtherwiseIsReportedOnceAndChangesNothing) {
    server->answerHeartbeat(E_FAIL, 0);
    startLoop();
    ASSERT_TRUE(testing::eventually([&] {
        const auto calls = server->calls();
        return std::count(calls.begin(), calls.end(), "Heartbeat") >= 3;
    }));
    stop.set();
    loop.join();
    const std::string text = console.text();
    EXPECT_NE(text.find("Heartbeat Failed - hr - -2147467259\n"), std::string::npos);
    EXPECT_EQ(text.find("Heartbeat Failed", text.find("Heartbeat Failed") + 1), std::string::npos);
    EXPECT_EQ(text.find("RTD Server Lost"), std::string::npos);
}

class UpdateLoopWithoutReconnect : public UpdateLoop {
protected:
    void SetUp() override {
        files.set("Reconnect", "false");
        UpdateLoop::SetUp();
    }
};

TEST_F(UpdateLoopWithoutReconnect, AServerGoneSilentIsReportedOnceAndNotMadeAgain) {
    testing::WorkingFolder inside(files.folder().path());
    worker->updateLoop.rtdClient().connectTopic(7, "ACC-EQ", "LTP");
    server->answerHeartbeat(S_OK, 0);
    startLoop();
    ASSERT_TRUE(testing::eventually([&] { return console.text().find("RTD Server Lost") != std::string::npos; }));
    // Ten heartbeat intervals more: nothing is asked of the server again.
    std::this_thread::sleep_for(500ms);
    stop.set();
    loop.join();
    const auto calls = server->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Heartbeat"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ServerStart"), 1);  // the one before the loop
    const std::string text = console.text();
    EXPECT_NE(text.find("RTD Server Lost - no heartbeat\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("RTD Server Lost", text.find("RTD Server Lost") + 1), std::string::npos) << text;
    EXPECT_NE(testing::readFile("errorLog.txt").find(" : RTD Server Lost - no heartbeat\n"), std::string::npos);
}

// Without Reconnect a lost server is let go: at the stop it is asked
// nothing (each call could only fail, or wait on a process that is gone),
// unless it delivered values again after its loss.
TEST(UpdateLoopStop, WithoutReconnectALostServerIsAskedNothingAtTheStop) {
    using Server = testing::ScriptedRtdServer;
    const auto gone = [](HRESULT hr) { return [hr](Server& server) { server.goAway(hr); }; };
    const auto notActive = [](Server& server) { server.answerHeartbeat(S_OK, 0); };
    const auto valuesAgain = [](Server& server) {
        server.answerHeartbeat(S_OK, 1);
        std::vector<std::pair<LONG, platform::OwnedVariant>> columns;
        columns.emplace_back(7, testing::r8(101.25));
        server.queueRefresh(testing::refreshArray(std::move(columns)));
        server.callback()->UpdateNotify();
    };
    const struct {
        const char* what;
        const char* heartbeatInterval;  // long enough that only the notification wakes the loop
        std::function<void(Server&)> lose;
        bool notify;  // the loss is found by a refresh, not a heartbeat
        const char* lostLine;
        std::function<void(Server&)> afterLoss;
        std::vector<std::string> callsAtStop;
    } cases[] = {
        {"a refresh, RPC_E_DISCONNECTED",
         "600000",
         gone(platform::kObjectDisconnected),
         true,
         "RTD Server Lost - hr - -2147417848\n",
         nullptr,
         {}},
        {"a heartbeat, RPC_S_SERVER_UNAVAILABLE",
         "50",
         gone(platform::kRpcServerUnavailable),
         false,
         "RTD Server Lost - no heartbeat\n",
         nullptr,
         {}},
        {"a heartbeat answered with 0", "50", notActive, false, "RTD Server Lost - no heartbeat\n", nullptr, {}},
        {"a heartbeat answered with 0, then values",
         "50",
         notActive,
         false,
         "RTD Server Lost - no heartbeat\n",
         valuesAgain,
         {"DisconnectData 1", "DisconnectData 7", "ServerTerminate"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::ConsoleCapture console;
        const auto server = Server::make();
        const testing::RegisteredServer registered{"Test.Lost", server};
        testing::WorkerFiles files;
        files.set("Reconnect", "false").set("HeartbeatInterval", c.heartbeatInterval);
        const testing::WorkingFolder inside(files.folder().path());
        auto worker = files.makeWorker();
        RTDClient& client = worker->updateLoop.rtdClient();
        ASSERT_TRUE(client.connect("Test.Lost"));
        ASSERT_TRUE(client.startServer());
        client.connectTopic(7, "ACC-EQ", "LTP");
        client.connectTopic(1, "ACC-EQ", "LTT");
        const auto stop = platform::Event::create(platform::Event::Reset::Manual, false);
        std::thread loop([&] { worker->updateLoop.run(stop); });
        c.lose(*server.get());
        if (c.notify) server->callback()->UpdateNotify();
        const bool lost = testing::eventually([&] { return console.text().find(c.lostLine) != std::string::npos; });
        const std::size_t callsAtLoss = server->calls().size();
        if (lost && c.afterLoss) {
            c.afterLoss(*server.get());
            EXPECT_TRUE(testing::eventually([&] { return !client.serverGivenUp(); }));
        }
        stop.set();
        loop.join();
        ASSERT_TRUE(lost) << console.text();
        const std::size_t callsBeforeStop = server->calls().size();
        worker.reset();  // the stop: the RTD client's teardown
        const auto calls = server->calls();
        EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(callsBeforeStop), calls.end()),
                  c.callsAtStop);
        if (!c.afterLoss) {
            EXPECT_EQ(callsBeforeStop, callsAtLoss);  // nor anything between
        }
        const std::string text = console.text();
        EXPECT_EQ(text.find("Failed"), std::string::npos) << text;
        EXPECT_NE(text.find("RTDClient Stopped\n"), std::string::npos) << text;
    }
}

TEST_F(UpdateLoop, AnEmptyRefreshFoldsNothing) {
    startLoop();
    server->callback()->UpdateNotify();
    ASSERT_TRUE(refreshesReach(1));
    stop.set();
    loop.join();
    EXPECT_EQ(worker->activity.valuesReceived.load(), 0u);  // the accumulation never ran
}

}  // namespace
}  // namespace tickora
