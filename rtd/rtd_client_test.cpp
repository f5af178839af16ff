#include "rtd/rtd_client.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "platform/posix/class_registry.h"
#include "quotes/value_conversion.h"
#include "tests/support/console_capture.h"
#include "tests/support/scripted_rtd_server.h"
#include "tests/support/temp_folder.h"

namespace tickora {
namespace {

using Calls = std::vector<std::string>;

TEST(MktWatchPrefix, OnlyTheOneProgIdInAnyCase) {
    EXPECT_TRUE(usesMktWatchPrefix("NOW.ScripRTD"));
    EXPECT_TRUE(usesMktWatchPrefix("now.scriprtd"));
    EXPECT_TRUE(usesMktWatchPrefix("NOW.SCRIPRTD"));
    EXPECT_FALSE(usesMktWatchPrefix("NOW.ScripRTD "));
    EXPECT_FALSE(usesMktWatchPrefix("Tickora.Simulator"));
}

class RTDClientTest : public ::testing::Test {
protected:
    platform::Event updateEvent =
        platform::Event::create(platform::Event::Reset::Automatic, false, kRtdUpdateEventName);
    platform::ComPtr<testing::ScriptedRtdServer> server = testing::ScriptedRtdServer::make();
    testing::RegisteredServer plain{"Test.Scripted", server};
    testing::RegisteredServer special{"NOW.ScripRTD", server};
    testing::ConsoleCapture console;
};

TEST_F(RTDClientTest, ConnectsStartsSubscribesAndTearsDownInOrder) {
    {
        RTDClient client;
        ASSERT_TRUE(client.connect("Test.Scripted"));
        ASSERT_TRUE(client.startServer());
        server->failConnect(3, static_cast<HRESULT>(0x80004005u));
        client.connectTopic(7, "ACC-EQ", "LTP");
        client.connectTopic(1, "ACC-EQ", "");
        client.connectTopic(3, "ACC-EQ", "BID");
        client.connectTopic(2, "ACC-EQ", "VOL");
        EXPECT_EQ(client.connectedTopics(), (std::vector<std::int32_t>{2, 7}));
        EXPECT_EQ(server->connectedStrings(), (Calls{"ACC-EQ|LTP", "ACC-EQ|BID", "ACC-EQ|VOL"}));
        server->failDisconnect(7);
        server->failTerminate();
    }
    EXPECT_EQ(server->calls(), (Calls{"ServerStart", "ConnectData 7", "ConnectData 3", "ConnectData 2",
                                      "DisconnectData 2", "DisconnectData 7", "ServerTerminate"}));
    EXPECT_EQ(console.text(),
              "RTD Application Connected \n"
              "RTD Server Started \n"
              "Topic Connected - 7 - ACC-EQ | LTP\n"
              "Topic Connection Failed - ACC-EQ | BID - hr - -2147467259 - 0\n"
              "Topic Connected - 2 - ACC-EQ | VOL\n"
              "Topic Disconnection Failed - 7 - hr - -2147467259\n"
              "stopServer Failed -  - hr - -2147467259\n"
              "RTDClient Stopped\n");
}

TEST_F(RTDClientTest, TheSpecialServerGetsMktWatchFirst) {
    RTDClient client;
    ASSERT_TRUE(client.connect("now.scriprtd"));
    client.connectTopic(7, "ACC-EQ", "LTP");
    server->failConnect(9);
    client.connectTopic(9, "ACC-EQ", "LTT");
    EXPECT_EQ(server->connectedStrings(), (Calls{"MktWatch|ACC-EQ|LTP", "MktWatch|ACC-EQ|LTT"}));
    EXPECT_NE(console.text().find("Topic Connection Failed - ACC-EQ | LTT - hr - -2147467259 - 1\n"),
              std::string::npos);
}

TEST_F(RTDClientTest, ATeardownWithoutAServerStillReports) {
    { RTDClient client; }
    EXPECT_TRUE(server->calls().empty());
    EXPECT_EQ(console.text(), "RTDClient Stopped\n");
    EXPECT_EQ(platform::comInitializeDepth(), 0);  // the teardown balanced its own apartment
}

TEST_F(RTDClientTest, EntersTheApartmentOnceAcrossReconnectsAndLeavesItWhenDestroyed) {
    const int before = platform::comInitializeDepth();
    {
        RTDClient client;
        ASSERT_TRUE(client.connect("Test.Scripted"));
        ASSERT_TRUE(client.startServer());
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(client.replaceLostServer());
        EXPECT_EQ(platform::comInitializeDepth(), before + 1);
    }
    EXPECT_EQ(platform::comInitializeDepth(), before);
}

TEST_F(RTDClientTest, StartRetriesOnceASecondUntilTheServerStarts) {
    server->failStarts(2);
    RTDClient client;
    ASSERT_TRUE(client.connect("Test.Scripted"));
    ASSERT_TRUE(client.startServer());
    EXPECT_EQ(server->calls(), (Calls{"ServerStart", "ServerStart", "ServerStart"}));
    EXPECT_NE(console.text().find("Unable to start RTD Server. Waiting \rUnable to start RTD Server. Waiting \r"
                                  "RTD Server Started "),
              std::string::npos);
}

TEST_F(RTDClientTest, AnUnknownProgIdIsNamedOnOneLineThatCountsAndIsLoggedOnce) {
    testing::TempFolder folder;
    testing::WorkingFolder inside(folder.path());
    const auto interrupt = platform::Event::create(platform::Event::Reset::Manual, false);
    RTDClient client(interrupt);
    std::thread stopper([&] {
        // Let it fail twice, then interrupt the retry.
        while (console.text().find("Waiting (2)") == std::string::npos) std::this_thread::yield();
        interrupt.set();
    });
    EXPECT_FALSE(client.connect("No.Such.Server"));
    stopper.join();
    EXPECT_EQ(console.text(),
              "Unable to connect to application No.Such.Server - is it registered? Waiting (1)\r"
              "Unable to connect to application No.Such.Server - is it registered? Waiting (2)\r");
    const std::string log = testing::readFile("errorLog.txt");
    const std::string entry = " : Unable to connect to application No.Such.Server - is it registered?\n";
    EXPECT_NE(log.find(entry), std::string::npos) << log;
    EXPECT_EQ(log.find(entry), log.rfind(entry)) << log;
}

TEST(ConnectWaitingText, NamesTheProgIdAndCountsInOneConsoleRow) {
    struct Case {
        const char* progId;
        bool registered;
        int attempts;
        const char* shown;
    };
    const Case cases[] = {
        {"NOW.ScripRTD", false, 3, "Unable to connect to application NOW.ScripRTD - is it registered? Waiting (3)"},
        {"NOW.ScripRTD", true, 12, "Unable to connect to application NOW.ScripRTD - is it running? Waiting (12)"},
        {"Tickora.Simulatr", false, 3, "Unable to connect to application Tickora.Simulatr - registered? Waiting (3)"},
        {"Tickora.Simulator", true, 3600,
         "Unable to connect to application Tickora.Simulator - running? Waiting (3600)"},
        {"Vendor.RealTimeData.Server", false, 7,
         "Unable to connect to application Vendor.RealTimeData.Server - Waiting (7)"},
        {"Vendor.RealTimeDataServer.Version.Two.X", false, 7,
         "Unable to connect to application Vendor.RealTimeDataServer.Ver... - Waiting (7)"},
    };
    for (const Case& c : cases) {
        const std::string text = connectWaitingText(c.progId, c.registered, c.attempts);
        EXPECT_EQ(text, c.shown) << c.progId;
        EXPECT_LE(text.size(), kStatusWidth) << c.progId;
    }
}

TEST_F(RTDClientTest, NoSinkWithoutTheUpdateEvent) {
    updateEvent.close();
    const auto interrupt = platform::Event::create(platform::Event::Reset::Manual, false);
    interrupt.set();
    RTDClient client(interrupt);
    ASSERT_TRUE(client.connect("Test.Scripted"));
    EXPECT_FALSE(client.startServer());
    EXPECT_NE(console.text().find("Unable to create the update sink - RTD_UPDATE Open error - 2\r"), std::string::npos);
    EXPECT_TRUE(server->calls().empty());
}

// A server that notifies once per topic answers most refreshes with one
// topic (2 x 1) and a few with two (2 x 2), such as a last traded quantity
// and the last price. A quantity that equals a connected id makes the
// square array read either way by its ids: the server's other arrays tell.
TEST_F(RTDClientTest, ASquareArrayIsReadInTheLayoutOfTheServersOtherArraysUntilTheServerIsMadeAgain) {
    const testing::TempFolder folder;
    const testing::WorkingFolder working(folder.path());
    RTDClient client;
    ASSERT_TRUE(client.connect("Test.Scripted"));
    ASSERT_TRUE(client.startServer());
    for (std::int32_t id = 0; id < 8; ++id) client.connectTopic(id, "ACC-EQ", "F" + std::to_string(id));
    using Columns = std::vector<std::pair<LONG, platform::OwnedVariant>>;
    const auto quantityAndPrice = [](LONG quantity, double price) {
        Columns columns;
        columns.emplace_back(2, testing::i4(quantity));
        columns.emplace_back(7, testing::r8(price));
        return testing::refreshArray(std::move(columns));
    };
    const auto valuesOf = [&] {
        const Refresh refresh = client.refreshData();
        std::string text;
        if (refresh.batch) {
            for (const auto& entry : *refresh.batch) {
                text += std::to_string(entry.topicId) + "=" + toText(entry.value.get()) + " ";
            }
        }
        return text;
    };
    Columns first;
    for (LONG id = 3; id < 8; ++id) first.emplace_back(id, testing::r8(100 + id));
    server->queueRefresh(testing::refreshArray(std::move(first)));
    EXPECT_EQ(valuesOf(), "3=103 4=104 5=105 6=106 7=107 ");
    for (LONG quantity = 1; quantity < 8; ++quantity) {
        server->queueRefresh(quantityAndPrice(quantity, 101.5 + quantity));
        EXPECT_EQ(valuesOf(), "2=" + std::to_string(quantity) + " 7=" + formatNumber(101.5 + quantity) + " ");
    }
    // A server made again is learnt anew: until it sends an array that
    // reads one way only, its ids decide.
    ASSERT_TRUE(client.replaceLostServer());
    console.clear();
    server->queueRefresh(quantityAndPrice(3, 102.5));
    EXPECT_EQ(valuesOf(), "");
    EXPECT_EQ(console.text(),
              "RefreshData layout unclear - topic ids both ways in a 2 x 2 array, values dropped - 1 so far\n");
    Columns one;
    one.emplace_back(7, testing::r8(102.5));
    server->queueRefresh(testing::refreshArray(std::move(one)));
    EXPECT_EQ(valuesOf(), "7=102.5 ");
    server->queueRefresh(quantityAndPrice(3, 102.75));
    EXPECT_EQ(valuesOf(), "2=3 7=102.75 ");
}

TEST_F(RTDClientTest, SinkSignalsTheUpdateEvent) {
    RTDClient client;
    ASSERT_TRUE(client.connect("Test.Scripted"));
    ASSERT_TRUE(client.startServer());
    IRTDUpdateEvent* sink = server->callback();
    ASSERT_NE(sink, nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(sink->UpdateNotify(), S_OK);
    EXPECT_TRUE(updateEvent.waitFor(std::chrono::milliseconds(0)));
    EXPECT_FALSE(updateEvent.waitFor(std::chrono::milliseconds(0)));  // ten notifications, one wake-up
}

}  // namespace
}  // namespace tickora
