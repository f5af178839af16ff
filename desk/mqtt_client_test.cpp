#include "desk/mqtt_client.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "tests/support/test_broker.h"
#include "tests/support/test_subscriber.h"

namespace tickora {
namespace {

using testing::TestBroker;
using testing::TestSubscriber;

// Drives a client from the test's thread until the condition holds.
template <typename Condition>
bool loopUntil(MqttClient& client, Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline || client.loop(std::chrono::milliseconds(20)) != 0)
            return false;
    }
    return true;
}

TEST(MqttClient, PublishesToASubscriberAndLeavesTheRetainedForALateOne) {
    TestBroker broker;
    TestSubscriber early(broker.host(), broker.port(), "t/#");
    std::atomic<int> acknowledged = 0;
    bool connected = false;
    MqttClient::Events events;
    events.connected = [&](int code) { connected = code == 0; };
    events.published = [&](int) { ++acknowledged; };
    MqttClient client("mqtt-client-test", true, std::move(events));
    ASSERT_EQ(client.connect(broker.host(), broker.port(), 30), 0);
    ASSERT_TRUE(loopUntil(client, [&] { return connected; }));
    ASSERT_EQ(client.publish("t/plain", "one", 1, false), 0);
    ASSERT_EQ(client.publish("t/kept", std::string_view("two\0bytes", 9), 1, true), 0);
    ASSERT_TRUE(loopUntil(client, [&] { return acknowledged == 2; }));

    ASSERT_TRUE(early.waitForCount("", 2));
    EXPECT_EQ(early.messages()[0].topic, "t/plain");
    EXPECT_EQ(early.messages()[0].payload, "one");
    EXPECT_EQ(early.messages()[1].payload, std::string("two\0bytes", 9));

    TestSubscriber late(broker.host(), broker.port(), "t/#");
    ASSERT_TRUE(late.waitForCount("t/kept", 1));
    EXPECT_TRUE(late.messages()[0].retained);
    client.disconnect();
}

TEST(MqttClient, TheWillIsSentWhenTheConnectionDropsWithoutADisconnect) {
    TestBroker broker;
    TestSubscriber watcher(broker.host(), broker.port(), "w/status");
    {
        bool connected = false;
        MqttClient::Events events;
        events.connected = [&](int code) { connected = code == 0; };
        MqttClient client("mqtt-will-test", true, std::move(events));
        client.setWill("w/status", "gone", 1, true);
        ASSERT_EQ(client.connect(broker.host(), broker.port(), 30), 0);
        ASSERT_TRUE(loopUntil(client, [&] { return connected; }));
    }  // destroyed without a DISCONNECT: the socket just closes
    ASSERT_TRUE(watcher.waitForCount("w/status", 1));
    EXPECT_EQ(watcher.messages()[0].payload, "gone");
}

TEST(MqttClient, NoBrokerIsAFailedLoopNotAHang) {
    int port = 0;
    {
        TestBroker broker;
        port = broker.port();
    }  // nobody listens there now
    bool connected = false;
    int lost = -1;
    MqttClient::Events events;
    events.connected = [&](int code) { connected = code == 0; };
    events.disconnected = [&](int result) { lost = result; };
    MqttClient client("mqtt-nobody", true, std::move(events));
    const int started = client.connect("127.0.0.1", port, 30);
    if (started == 0) {
        EXPECT_FALSE(loopUntil(client, [&] { return connected; }));
    }
    EXPECT_FALSE(connected);
}

}  // namespace
}  // namespace tickora
