#include "feeder/publish_sink.h"

#include <gtest/gtest.h>

#include "feeder/quote_sinks.h"
#include "tests/support/console_capture.h"
#include "tests/support/labelled_record.h"
#include "tests/support/recording_broker.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_broker.h"
#include "tests/support/test_subscriber.h"
#include "tests/support/worker_files.h"

namespace tickora {
namespace {

using namespace std::chrono_literals;

Settings twoScrips(const std::string& publish) {
    Settings settings;
    settings.barPeriod = BarPeriod::Tick;
    for (const char* ticker : {"A", "B"}) {
        ScripInfo scrip;
        scrip.topicName = std::string(ticker) + "-EQ";
        scrip.ticker = ticker;
        scrip.ltpField = "LTP";
        settings.scrips.push_back(scrip);
    }
    settings.scripCount = 2;
    settings.publish = publish;
    return settings;
}

QuoteBar tick(double price, std::int32_t scrip = 0) {
    QuoteBar bar;
    bar.scrip = scrip;
    testing::labelAt(bar, "20261224", "10:00:00.25", BarPeriod::Tick);
    bar.open = bar.high = bar.low = bar.ltp = price;
    return bar;
}

TEST(PublishSink, EachRecordGoesToItsScripsTopicInTheCyclesOrder) {
    testing::TestBroker broker;
    testing::TestSubscriber subscriber(broker.host(), broker.port(), "desk/+/record");
    const Settings settings = twoScrips(broker.url("desk"));
    PublishSink sink(settings, *publishTargetOf(settings));
    sink.beginCycle();
    const std::pair<std::int32_t, double> written[] = {{0, 1}, {0, 2}, {1, 3}};
    for (auto [scrip, price] : written) sink.writeRecord(tick(price, scrip));
    sink.endRecords();
    EXPECT_FALSE(sink.deliverCycle(3));
    ASSERT_TRUE(subscriber.waitForCount("/record", 3));
    const auto messages = subscriber.messages();
    EXPECT_EQ(messages[0].topic, "desk/A/record");
    EXPECT_EQ(messages[2].topic, "desk/B/record");
    EXPECT_NE(messages[1].payload.find(" tick 20261224 10:00:00.25 2 2 2 2 "), std::string::npos)
        << messages[1].payload;
    sink.stop();
}

TEST(PublishSink, ACycleThatDidNotFitSaysHowManyWereDropped) {
    int port = 0;
    {
        testing::TestBroker broker;
        port = broker.port();
    }  // nobody listens there: everything waits in the queue
    const Settings settings = twoScrips("mqtt://127.0.0.1:" + std::to_string(port) + "/desk");
    PublisherOptions options;
    options.queueLimit = 3;
    options.stopBound = 0ms;
    testing::ConsoleCapture console;
    testing::TempFolder working;
    testing::WorkingFolder inside(working.path());  // the error log goes here
    PublishSink sink(settings, *publishTargetOf(settings), options);
    for (int cycle = 0; cycle < 2; ++cycle) {
        sink.beginCycle();
        for (double price : {1.0, 2.0}) sink.writeRecord(tick(price));
        sink.endRecords();
        sink.deliverCycle(2);
    }
    sink.stop();
    const std::string text = console.text();
    EXPECT_NE(text.find("Publish queue full - 1 messages dropped\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("dropped"), text.rfind("dropped")) << "said once, for the one cycle that dropped";
    EXPECT_NE(testing::readFile(working.file("errorLog.txt")).find("Publish queue full - 1 messages dropped"),
              std::string::npos);
}

TEST(PublishSink, MadeBesideEveryClientsOutputWhenPublishIsSet) {
    testing::TestBroker broker;
    const auto charting = testing::RecordingBroker::make();
    testing::RegisteredBroker registered{charting};
    for (const char* client : {"Files", "AB", ""}) {
        SCOPED_TRACE(client);
        testing::WorkerFiles files;
        files.set("Client", client).set("Publish", broker.url("desk"));
        auto worker = files.makeWorker();
        const auto sinks = makeQuoteSinks(worker->settings, worker->todayDate);
        ASSERT_EQ(sinks.size(), 2u);
        EXPECT_EQ(dynamic_cast<const PublishSink*>(sinks[0].get()), nullptr);
        EXPECT_NE(dynamic_cast<const PublishSink*>(sinks[1].get()), nullptr);
        worker->settings.publish.clear();
        EXPECT_EQ(makeQuoteSinks(worker->settings, worker->todayDate).size(), 1u);
    }
}

}  // namespace
}  // namespace tickora
