// Tickora.Remote against a real broker: what the publisher's last messages
// say is served to a real RTD client's refresh.

#include "servers/remote_server.h"

#include <gtest/gtest.h>

#include "desk/desk_topics.h"
#include "desk/last_payload.h"
#include "desk/mqtt_client.h"
#include "platform/peer_gone.h"
#include "quotes/value_conversion.h"
#include "rtd/callback_impl.h"
#include "rtd/refresh.h"
#include "tests/support/console_capture.h"
#include "tests/support/labelled_record.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_broker.h"

namespace tickora::servers {
namespace {

using namespace std::chrono_literals;
using testing::TestBroker;

// Publishes as the desk's publisher does: QoS 1, each message taken by the
// broker before publish() returns.
class Publisher {
public:
    explicit Publisher(const TestBroker& broker) {
        MqttClient::Events events;
        events.connected = [this](int code) { connected_ = code == 0; };
        events.published = [this](int) { ++acknowledged_; };
        client_ = std::make_unique<MqttClient>("", true, std::move(events));
        EXPECT_EQ(client_->connect(broker.host(), broker.port(), 30), 0);
        EXPECT_TRUE(turnUntil([this] { return connected_; }));
    }
    void publish(const std::string& topic, std::string_view payload, bool retain = true) {
        ASSERT_EQ(client_->publish(topic, payload, 1, retain), 0);
        const int expected = ++sent_;
        ASSERT_TRUE(turnUntil([&] { return acknowledged_ >= expected; }));
    }
    // A scrip's last values, the fields named after their kind, under its
    // ticker (its topic string unless given).
    void last(const std::string& scrip, double ltp, std::int64_t volume, const std::string& time = "09:15:02",
              const std::string& ticker = {}) {
        ScripInfo info;
        info.topicName = scrip;
        info.ticker = ticker.empty() ? scrip : ticker;
        info.ltpField = "LTP";
        info.lttField = "LTT";
        info.volumeField = "VTT";
        Quote quote;
        quote.ltp = ltp;
        testing::labelAt(quote, "20261224", time, BarPeriod::Second);
        quote.volumeToday = volume;
        std::string payload;
        writeLastPayload(payload, ++seq_, info, quote, BarPeriod::Second);
        publish(lastTopic("tickora", info.ticker), payload);
    }

private:
    template <typename Condition>
    bool turnUntil(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline || client_->loop(20ms) != 0) return false;
        }
        return true;
    }

    std::unique_ptr<MqttClient> client_;
    bool connected_ = false;
    int sent_ = 0;
    int acknowledged_ = 0;
    std::uint64_t seq_ = 0;
};

// A client as Tickora is one: the real update sink and refresh.
class RemoteServerTest : public ::testing::Test {
protected:
    RemoteServerTest() { settings("RemoteBroker=" + broker.url() + "\n"); }

    void settings(const std::string& lines) { testing::writeFile(folder.file("Tickora.ini"), "[Tickora]\n" + lines); }

    platform::ComPtr<IRtdServer> makeServer() {
        platform::ComPtr<IRtdServer> made;
        EXPECT_EQ(platform::createObject<RemoteServer>(IID_IRtdServer, reinterpret_cast<void**>(made.put()),
                                                       folder.file("Tickora.ini")),
                  S_OK);
        return made;
    }
    LONG start(IRtdServer& remote) {
        LONG started = -1;
        remote.ServerStart(sink.get(), &started);
        return started;
    }
    void connect(IRtdServer& remote, LONG topicId, const std::string& scrip, const std::string& field) {
        SAFEARRAYBOUND bound{2, 0};
        platform::OwnedSafeArray strings(SafeArrayCreate(VT_VARIANT, 1, &bound));
        LONG index = 0;
        for (const auto& text : {scrip, field}) {
            auto value = platform::OwnedVariant::ofText(text);
            SafeArrayPutElement(strings.get(), &index, &value.get());
            ++index;
        }
        SAFEARRAY* passed = strings.get();
        VARIANT_BOOL getNew = VARIANT_TRUE;
        platform::OwnedVariant initial;
        ASSERT_EQ(remote.ConnectData(topicId, &passed, &getNew, initial.put()), S_OK);
        topics.insert(topicId);
    }
    // The next notification's refresh, as "<id>=<value>" texts in id order.
    std::vector<std::string> nextRefresh(IRtdServer& remote, HRESULT* status = nullptr) {
        if (!updated.waitFor(10s)) return {"no notification"};
        const Refresh refresh = refreshData(remote, topics, layout, notices, order);
        if (status) *status = refresh.status;
        std::vector<std::string> values;
        if (refresh.batch) {
            for (const auto& entry : *refresh.batch) {
                values.push_back(std::to_string(entry.topicId) + "=" + toText(entry.value.get()));
            }
        }
        return values;
    }

    TestBroker broker;
    testing::TempFolder folder;
    testing::ConsoleCapture console;
    platform::Event updated = platform::Event::create(platform::Event::Reset::Automatic, false, kRtdUpdateEventName);
    platform::ComPtr<CallbackImpl> sink = createUpdateSink();
    ConnectedTopics topics;
    ServerLayout layout;
    RefreshNotices notices;
    BatchOrder order;
};

using Values = std::vector<std::string>;

TEST_F(RemoteServerTest, PublishedValuesAreServedAScripAtATimeAndUnknownTopicsStayEmpty) {
    auto remote = makeServer();
    ASSERT_EQ(start(*remote.get()), 1) << console.text();
    connect(*remote.get(), 1, "NIFTY", "LTT");
    connect(*remote.get(), 2, "NIFTY", "VTT");
    connect(*remote.get(), 3, "NIFTY", "Best Buy Rate");  // the publisher does not send it
    connect(*remote.get(), 4, "NIFTY", "LTP");
    connect(*remote.get(), 8, "NOT.PUBLISHED", "LTP");
    Publisher publisher(broker);
    publisher.last("NIFTY", 101.5, 1500);
    EXPECT_EQ(nextRefresh(*remote.get()), (Values{"1=09:15:02", "2=1500", "4=101.5"}));
    // A new trade brings every field of the scrip again; a repeat brings
    // nothing.
    publisher.last("NIFTY", 101.75, 1525, "09:15:03");
    EXPECT_EQ(nextRefresh(*remote.get()), (Values{"1=09:15:03", "2=1525", "4=101.75"}));
    publisher.publish(lastTopic("tickora", "NIFTY"), "seq=99\nscrip=NIFTY\nLTP=101.75\nLTT=09:15:03\nVTT=1525");
    publisher.last("OTHER", 7, 1);
    connect(*remote.get(), 9, "OTHER", "LTP");
    EXPECT_EQ(nextRefresh(*remote.get()), (Values{"9=7"}));
    remote->ServerTerminate();
}

// The sample's scrip NIFTY-FUT (ticker NIFTY), as a spreadsheet's
// =RTD("Tickora.Remote",,"NIFTY","Last Traded Price") asks for it.
TEST_F(RemoteServerTest, AScripIsServedByItsTickerAsByItsTopicStringAndEachTradeGoesOutOnce) {
    auto remote = makeServer();
    ASSERT_EQ(start(*remote.get()), 1) << console.text();
    connect(*remote.get(), 1, "NIFTY", "LTP");
    connect(*remote.get(), 2, "NIFTY-FUT", "VTT");
    Publisher publisher(broker);
    publisher.last("NIFTY-FUT", 101.5, 1500, "09:15:02", "NIFTY");
    EXPECT_EQ(nextRefresh(*remote.get()), (Values{"1=101.5", "2=1500"}));
    publisher.last("NIFTY-FUT", 101.75, 1525, "09:15:03", "NIFTY");
    EXPECT_EQ(nextRefresh(*remote.get()), (Values{"1=101.75", "2=1525"}));
    // Topics connected later by both names bring the scrip's values at once,
    // in one refresh, and the next trade follows in the next.
    connect(*remote.get(), 3, "NIFTY", "LTT");
    connect(*remote.get(), 4, "NIFTY-FUT", "LTT");
    EXPECT_EQ(nextRefresh(*remote.get()), (Values{"1=101.75", "2=1525", "3=09:15:03", "4=09:15:03"}));
    publisher.last("NIFTY-FUT", 102, 1550, "09:15:04", "NIFTY");
    EXPECT_EQ(nextRefresh(*remote.get()), (Values{"1=102", "2=1550", "3=09:15:04", "4=09:15:04"}));
    remote->ServerTerminate();
}

TEST_F(RemoteServerTest, AServerStartedLateGetsTheRetainedStateOfEveryScrip) {
    Publisher publisher(broker);
    for (int scrip = 0; scrip < 3; ++scrip) publisher.last("S" + std::to_string(scrip), 100 + scrip, 10 + scrip);
    auto remote = makeServer();
    ASSERT_EQ(start(*remote.get()), 1) << console.text();
    for (LONG scrip = 0; scrip < 3; ++scrip) connect(*remote.get(), 8 * scrip, "S" + std::to_string(scrip), "LTP");
    Values seen;
    while (seen.size() < 3) {
        const Values values = nextRefresh(*remote.get());
        ASSERT_FALSE(values.empty());
        ASSERT_NE(values.front(), "no notification") << console.text();
        seen.insert(seen.end(), values.begin(), values.end());
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (Values{"0=100", "16=102", "8=101"}));
    remote->ServerTerminate();
}

TEST_F(RemoteServerTest, EveryTradeOfAScripReachesTheClientInARefreshOfItsOwn) {
    auto remote = makeServer();
    ASSERT_EQ(start(*remote.get()), 1) << console.text();
    connect(*remote.get(), 1, "NIFTY", "VTT");
    connect(*remote.get(), 2, "NIFTY", "LTP");
    Publisher publisher(broker);
    // The scrip's values go out once the client has connected its topics.
    publisher.last("NIFTY", 100, 1000);
    ASSERT_EQ(nextRefresh(*remote.get()), (Values{"1=1000", "2=100"}));
    // The broker has them all before the client refreshes once.
    for (int trade = 1; trade <= 50; ++trade) publisher.last("NIFTY", 100 + trade, 1000 + trade);
    for (int trade = 1; trade <= 50; ++trade) {
        EXPECT_EQ(nextRefresh(*remote.get()),
                  (Values{"1=" + std::to_string(1000 + trade), "2=" + std::to_string(100 + trade)}));
    }
    remote->ServerTerminate();
}

TEST_F(RemoteServerTest, ALostBrokerIsALostServerAndANewStartWaitsUntilItIsBack) {
    auto remote = makeServer();
    ASSERT_EQ(start(*remote.get()), 1) << console.text();
    connect(*remote.get(), 1, "NIFTY", "LTP");
    broker.stop();
    HRESULT status = S_OK;
    EXPECT_EQ(nextRefresh(*remote.get(), &status), Values{});
    EXPECT_EQ(status, platform::kObjectDisconnected);
    LONG alive = -1;
    EXPECT_EQ(remote->Heartbeat(&alive), S_OK);
    EXPECT_EQ(alive, 0);
    EXPECT_NE(console.text().find("Remote broker lost - "), std::string::npos) << console.text();
    remote->ServerTerminate();

    // The client makes the server again: it starts once the broker is back.
    auto again = makeServer();
    EXPECT_EQ(start(*again.get()), 0);
    EXPECT_NE(console.text().find("Remote broker not reachable - " + broker.url() + " - "), std::string::npos)
        << console.text();
    broker.start();
    ASSERT_EQ(start(*again.get()), 1) << console.text();
    topics.clear();
    connect(*again.get(), 1, "NIFTY", "LTP");
    Publisher publisher(broker);
    publisher.last("NIFTY", 102, 1600);
    EXPECT_EQ(nextRefresh(*again.get()), Values{"1=102"});
    EXPECT_EQ(again->Heartbeat(&alive), S_OK);
    EXPECT_EQ(alive, 1);
    again->ServerTerminate();
}

TEST_F(RemoteServerTest, BadMessagesAreDroppedAndCountedAndTheGoodOnesServed) {
    auto remote = makeServer();
    ASSERT_EQ(start(*remote.get()), 1) << console.text();
    connect(*remote.get(), 1, "NIFTY", "LTP");
    Publisher publisher(broker);
    const std::string bad[] = {
        "garbage",
        "seq=1\nscrip=NIFTY\nLTP",  // a line without a value
        "seq=1\nscrip=NIFTY\nLTP=1\nLTP=2",  // a field twice
        "seq=x\nscrip=NIFTY\nLTP=1",  // no sequence number
        "seq=1\nscrip=NIFTY\nLTP=%zz",  // a broken escape
        "seq=1\nscrip=" + std::string(kLastTextLimit + 1, 'N') + "\nLTP=1",  // too long a name
        std::string(kLastPayloadLimit + 1, 'x'),
    };
    for (const auto& payload : bad) publisher.publish(lastTopic("tickora", "NIFTY"), payload);
    publisher.publish(statusTopic("tickora"), "maybe");
    publisher.publish("tickora/a%zz/last", "seq=1\nscrip=NIFTY\nLTP=1");  // a ticker level that does not decode
    publisher.publish(statusTopic("tickora"), "online");
    publisher.last("NIFTY", 103, 1700);
    EXPECT_EQ(nextRefresh(*remote.get()), Values{"1=103"});
    const std::string text = console.text();
    EXPECT_NE(text.find("Remote messages dropped - 1 so far, last on tickora/NIFTY/last: not a last message\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Remote messages dropped - 2 so far"), std::string::npos) << text;
    EXPECT_NE(text.find("Remote publisher online\n"), std::string::npos) << text;
    // The tenth is said again.
    publisher.publish(lastTopic("tickora", "NIFTY"), "x");
    publisher.last("NIFTY", 104, 1800);
    EXPECT_EQ(nextRefresh(*remote.get()), Values{"1=104"});
    EXPECT_NE(
        console.text().find("Remote messages dropped - 10 so far, last on tickora/NIFTY/last: not a last message\n"),
        std::string::npos)
        << console.text();
    remote->ServerTerminate();
}

TEST_F(RemoteServerTest, WrongSettingsRefuseTheStartNamingTheSettingAndShowNoPassword) {
    const std::string cases[] = {
        "RemoteBroker=\n",
        "RemoteBroker=http://example.com/x\n",
        "RemoteBroker=mqtt://desk.example.com/x\nRemoteUser=ann\nRemotePassword=s3cret-word\n",
        "RemoteBroker=mqtt://127.0.0.1/x\nRemotePassword=s3cret-word\n",
    };
    for (const auto& lines : cases) {
        SCOPED_TRACE(lines);
        console.clear();
        settings(lines);
        auto remote = makeServer();
        EXPECT_EQ(start(*remote.get()), 0);
        EXPECT_EQ(start(*remote.get()), 0);
        const std::string text = console.text();
        EXPECT_EQ(text.find("RemoteBroker"), 0u) << text;
        EXPECT_EQ(text.find('\n'), text.size() - 1) << "said once: " << text;
        EXPECT_EQ(text.find("s3cret-word"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace tickora::servers
