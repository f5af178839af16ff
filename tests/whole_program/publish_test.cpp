// The whole program publishing its feed to a real broker: what a desk's
// subscriber sees while it runs, when it stops, and when it is killed.

#include <csignal>
#include <gtest/gtest.h>
#include <sstream>

#include "desk/last_payload.h"
#include "desk/record_payload.h"
#include "tests/support/replay_program.h"
#include "tests/support/test_broker.h"
#include "tests/support/test_subscriber.h"

namespace tickora::testing {
namespace {

using namespace std::chrono_literals;

class PublishProgramTest : public ReplayProgramTest {
protected:
    // Two scrips, eight trades each, a tenth of a second apart.
    std::string tradingScript() {
        std::ostringstream script;
        for (int t = 0; t < 16; ++t) {
            const char* scrip = t % 2 ? "B-EQ" : "A-EQ";
            char time[16];
            std::snprintf(time, sizeof time, "11:00:%02d", t);
            script << "batch\ntopic " << scrip << "|VTT|i4|" << 100 + t << "\ntopic " << scrip << "|LTT|str|" << time
                   << "\ntopic " << scrip << "|LTP|r8|" << 50 + t * 0.25 << "\nend\nwait 100\n";
        }
        return script.str();
    }

    void publishingSettings(const std::string& extraKeys = {}) {
        settings(
            "RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nBarPeriod=0\nClient=Files\n"
            "Publish=" +
                broker.url("desk") + "\n" + extraKeys,
            {"A-EQ;A;LTP;LTT;VTT", "B-EQ;B;LTP;LTT;VTT"});
    }

    static bool statusIs(const std::vector<ReceivedMessage>& messages, const std::string& status) {
        const auto said = onTopicsEndingWith(messages, "desk/status");
        return !said.empty() && said.back().payload == status;
    }

    TestBroker broker;
};

TEST_F(PublishProgramTest, EveryArchivedRecordIsPublishedAndTheStopSaysOffline) {
    TestSubscriber subscriber(broker.host(), broker.port(), "desk/#");
    publishingSettings();
    auto run = start(tradingScript());
    ASSERT_TRUE(run->waitForOutput("Publishing to " + broker.url("desk") + "\n")) << run->output();
    ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == "A:53.5\nB:53.75\n"; }, 60s)) << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    ASSERT_TRUE(subscriber.waitFor([](const auto& messages) { return statusIs(messages, "offline"); }))
        << run->output();

    const auto messages = subscriber.messages();
    for (const std::string ticker : {"A", "B"}) {
        SCOPED_TRACE(ticker);
        std::vector<std::string> archived;
        for (const auto& line : linesOf(file("out/" + ticker + ".csv"))) {
            const auto fields = fieldsOf(line);
            archived.push_back(fields[1] + " " + fields[2] + " " + fields[6] + " " + fields[7]);
        }
        std::vector<std::string> published;
        for (const auto& message : onTopicsEndingWith(messages, "/" + ticker + "/record")) {
            const auto record = readRecordPayload(message.payload);
            ASSERT_TRUE(record) << message.payload;
            std::ostringstream close;
            close << record->bar.ltp;
            published.push_back(record->bar.date.str() + " " + record->bar.time.str() + " " + close.str() + " " +
                                std::to_string(record->bar.volume));
        }
        EXPECT_EQ(published, archived);
        EXPECT_EQ(archived.size(), 8u);
        const auto last = onTopicsEndingWith(messages, "/" + ticker + "/last");
        ASSERT_FALSE(last.empty());
        const auto values = readLastPayload(last.back().payload);
        ASSERT_TRUE(values);
        EXPECT_EQ(values->scrip, ticker + "-EQ");
        EXPECT_EQ(values->fields.at(0).first, "LTP");
        EXPECT_EQ(values->fields.at(0).second, ticker == "A" ? "53.5" : "53.75");
    }
}

TEST_F(PublishProgramTest, AKilledPublisherIsOfflineByItsLastWill) {
    TestSubscriber subscriber(broker.host(), broker.port(), "desk/status");
    publishingSettings();
    auto run = start(tradingScript());
    ASSERT_TRUE(subscriber.waitFor([](const auto& messages) { return statusIs(messages, "online"); })) << run->output();
    run->signal(SIGKILL);
    ASSERT_TRUE(run->wait(10s));
    ASSERT_TRUE(subscriber.waitFor([](const auto& messages) { return statusIs(messages, "offline"); }));
    // The will is retained: a desk that looks later sees it too.
    TestSubscriber late(broker.host(), broker.port(), "desk/status");
    ASSERT_TRUE(late.waitFor([](const auto& messages) { return statusIs(messages, "offline"); }));
}

TEST_F(PublishProgramTest, BadPublishSettingsAreStartUpErrors) {
    const std::pair<std::string, std::string> cases[] = {
        {"Publish=tcp://broker/desk\n", "Publish should be mqtt://host[:port]/prefix or mqtts://host[:port]/prefix"},
        {"Publish=mqtt://192.0.2.10/desk\nPublishUser=trader\nPublishPassword=s3cret\n",
         "Publish: a user and password would cross the network unencrypted to 192.0.2.10"},
    };
    for (const auto& [keys, error] : cases) {
        SCOPED_TRACE(keys);
        settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nClient=Files\n" + keys, {"A-EQ;A;LTP"});
        auto run = start("");
        ASSERT_TRUE(run->waitForOutput("Press Enter to Quit\n")) << run->output();
        EXPECT_TRUE(run->output().starts_with(error)) << run->output();
        EXPECT_EQ(run->output().find("s3cret"), std::string::npos);
        EXPECT_EQ(file("errorLog.txt").find("s3cret"), std::string::npos);
        run->writeInput("\n");
        ASSERT_TRUE(run->wait());
    }
}

}  // namespace
}  // namespace tickora::testing
