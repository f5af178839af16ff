/*
 * Runs a publisher against a real or deliberately broken broker and checks what a subscriber
 * receives and what the console says. Test records carry the index of their scrip in the list
 * given to the publisher, and go in through `publish`, which returns how many it dropped. Messages
 * come back through the subscriber and are picked by topic ending, then compared by price and by
 * the number each record or `last` carries. Subscribers are mostly set up before the publisher, so
 * that they see the messages themselves and not just the retained ones. Waits poll for a
 * condition, since delivery and console lines come from other threads.
 */
#include "desk/publisher.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "desk/desk_topics.h"
#include "desk/last_payload.h"
#include "desk/record_payload.h"
#include "tests/support/console_capture.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/labelled_record.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_broker.h"
#include "tests/support/test_subscriber.h"

namespace tickora {
namespace {

using testing::ConsoleCapture;
using testing::onTopicsEndingWith;
using testing::ReceivedMessage;
using testing::TestBroker;
using testing::TestSubscriber;
using namespace std::chrono_literals;

// A scrip's place in the list is the number `recordOf` takes. The ticker goes into the topic and
// the "-EQ" name into the `last` payload, so the two differ on purpose: a mix-up of them shows in
// the tests.
std::vector<ScripInfo> scripsNamed(const std::vector<std::string>& tickers) {
    std::vector<ScripInfo> scrips;
    for (const auto& ticker : tickers) {
        ScripInfo scrip;
        scrip.topicName = ticker + "-EQ";
        scrip.ticker = ticker;
        scrip.ltpField = "LTP";
        scrip.lttField = "LTT";
        scrip.volumeField = "VTT";
        scrips.push_back(scrip);
    }
    return scrips;
}

// The price alone identifies a record: all four prices are equal, and the day's volume is ten
// times the price, cut to an integer (3.5 gives 35). `second` must be 0 to 59, as it is only
// padded to two digits, not carried into the minutes.
PublishedRecord recordOf(std::uint32_t scrip, double price, int second = 0) {
    PublishedRecord published;
    published.scrip = scrip;
    QuoteBar& bar = published.record;
    testing::labelAt(bar, "20261224", "10:00:" + std::string(second < 10 ? "0" : "") + std::to_string(second),
                     BarPeriod::Tick);
    bar.open = bar.high = bar.low = bar.ltp = price;
    bar.volume = 1;
    bar.volumeToday = static_cast<std::int64_t>(price * 10);
    return published;
}

// User and password stay unset here; the login test fills them in itself.
PublishTarget targetOf(const TestBroker& broker, const std::string& prefix = "desk") {
    PublishTarget target;
    target.url = parseBrokerUrl(broker.url(prefix), "Publish");
    target.clientId = "publisher-test";
    return target;
}

// Quick retries: the tests wait on what the broker delivers, never on a clock.
PublisherOptions quickOptions() {
    PublisherOptions options;
    options.firstRetry = 50ms;
    options.lastRetry = 200ms;
    return options;
}

// `ticker` is the text as the topic has it, so "B/C" must be asked for as "B%2FC". The slash
// before it makes it match a whole topic level and not the tail of a longer ticker. An unreadable
// payload fails the test but is skipped, so the rest can still be compared.
std::vector<DeskRecord> recordsIn(const std::vector<ReceivedMessage>& messages, const std::string& ticker) {
    std::vector<DeskRecord> records;
    for (const auto& message : onTopicsEndingWith(messages, "/" + ticker + "/record")) {
        auto record = readRecordPayload(message.payload);
        EXPECT_TRUE(record) << message.payload;
        if (record) records.push_back(*record);
    }
    return records;
}

std::vector<double> pricesOf(const std::vector<DeskRecord>& records) {
    std::vector<double> prices;
    for (const auto& record : records) prices.push_back(record.bar.ltp);
    return prices;
}

std::string listed(const std::vector<ReceivedMessage>& messages) {
    std::string text;
    for (const auto& message : messages) text += message.topic + " " + message.payload + "\n";
    return text;
}

// None for the status, which carries no number, and for a payload that can't be read.
std::optional<std::uint64_t> seqOf(const ReceivedMessage& message) {
    if (message.topic.ends_with("/record")) {
        if (auto record = readRecordPayload(message.payload)) return record->seq;
    } else if (message.topic.ends_with("/last")) {
        if (auto last = readLastPayload(message.payload)) return last->seq;
    }
    return std::nullopt;
}

// Every numbered message in the order it came: the numbers rise. A
// retained message replayed for a new subscription is a repeat, as its
// number shows, and is left out.
void expectRisingSeq(const std::vector<ReceivedMessage>& messages) {
    // Starting at 0 means the first number must be at least 1. Gaps between numbers are accepted;
    // equal or falling ones are not.
    std::uint64_t previous = 0;
    for (const auto& message : messages) {
        const auto seq = seqOf(message);
        if (message.retained || !seq) continue;
        EXPECT_GT(*seq, previous) << message.topic;
        previous = *seq;
    }
}

// What a consumer keeps of a feed that may repeat itself (QoS 1 after a
// broken connection, retained values replayed): each numbered message the
// first time its number comes; the status as it comes.
std::vector<ReceivedMessage> withoutRepeats(const std::vector<ReceivedMessage>& messages) {
    std::vector<ReceivedMessage> kept;
    std::uint64_t newest = 0;
    for (const auto& message : messages) {
        const auto seq = seqOf(message);
        // Compares with the highest number so far, not with a set of seen ones: 1 2 3 2 3 4
        // becomes 1 2 3 4. A message that comes late, after a higher number, is left out too, and
        // so shows up as missing in the tests that compare the lists.
        if (seq && *seq <= newest) continue;
        if (seq) newest = *seq;
        kept.push_back(message);
    }
    return kept;
}

// The bracketed texts stand in for a failure, so a comparison with the expected price fails and
// prints the cause instead of reading an empty optional.
std::string lastValue(const ReceivedMessage& message, const std::string& field) {
    const auto last = readLastPayload(message.payload);
    if (!last) return "(unreadable)";
    for (const auto& [name, value] : last->fields) {
        if (name == field) return value;
    }
    return "(missing)";
}

std::vector<std::string> lastPricesOf(const std::vector<ReceivedMessage>& messages, const std::string& ticker) {
    std::vector<std::string> prices;
    for (const auto& message : onTopicsEndingWith(messages, "/" + ticker + "/last")) {
        prices.push_back(lastValue(message, "LTP"));
    }
    return prices;
}

// Five cycles of three scrips with two ticks each make the 30 records waited for.
TEST(Publisher, ASubscriberSeesEveryRecordInOrderWithRisingNumbers) {
    TestBroker broker;
    TestSubscriber subscriber(broker.host(), broker.port(), "desk/#");
    const auto scrips = scripsNamed({"A", "B/C", "D"});
    Publisher publisher(targetOf(broker), scrips, BarPeriod::Tick, quickOptions());
    std::vector<double> expected[3];
    for (int cycle = 0; cycle < 5; ++cycle) {
        std::vector<PublishedRecord> records;
        for (std::uint32_t scrip = 0; scrip < 3; ++scrip) {
            for (int tick = 0; tick < 2; ++tick) {
                // No two records of a scrip share a price, so a swap, loss or repeat changes the
                // list: scrip 1 in cycle 3 at tick 1 gives 200 + 6 + 1 + 0.05 = 207.05.
                const double price = 100 * (scrip + 1) + cycle * 2 + tick + 0.05;
                records.push_back(recordOf(scrip, price, cycle));
                expected[scrip].push_back(price);
            }
        }
        EXPECT_EQ(publisher.publish(records), 0u);
        // `publish` leaves the caller's vector empty, so a feed can fill the same one again for
        // its next cycle.
        EXPECT_TRUE(records.empty());
    }
    ASSERT_TRUE(subscriber.waitForCount("/record", 30)) << subscriber.messages().size();
    const auto messages = subscriber.messages();
    EXPECT_EQ(pricesOf(recordsIn(messages, "A")), expected[0]);
    // The slash in the ticker is percent-encoded in the topic. Left as it is, it would add a topic
    // level, and "desk/+/last" would no longer match this scrip.
    EXPECT_EQ(pricesOf(recordsIn(messages, "B%2FC")), expected[1]);
    EXPECT_EQ(pricesOf(recordsIn(messages, "D")), expected[2]);
    EXPECT_EQ(recordsIn(messages, "A")[0].period, BarPeriod::Tick);
    expectRisingSeq(messages);
    const auto status = onTopicsEndingWith(messages, "desk/status");
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status[0].payload, "online");
}

TEST(Publisher, EachRecordIsOneMessageAndEachScripsNewestValuesFollowItsCycle) {
    TestBroker broker;
    // `+` matches exactly one level, so "desk/status" stays out and the list of messages below can
    // be compared whole, by position.
    TestSubscriber subscriber(broker.host(), broker.port(), "desk/+/+");
    Publisher publisher(targetOf(broker), scripsNamed({"A", "B", "C"}), BarPeriod::Tick, quickOptions());
    // Several trades of a scrip in one cycle: each is a record, and the
    // scrip's `last` has the newest of them.
    std::vector<PublishedRecord> records{recordOf(0, 1.5), recordOf(1, 10), recordOf(0, 2.5), recordOf(0, 3.5)};
    EXPECT_EQ(publisher.publish(records), 0u);
    std::vector<PublishedRecord> next{recordOf(2, 7), recordOf(1, 11)};
    EXPECT_EQ(publisher.publish(next), 0u);
    // The second cycle ends with B's `last`, the fourth in all, so once it is here everything sent
    // before it is here too.
    ASSERT_TRUE(subscriber.waitForCount("/last", 4)) << listed(subscriber.messages());
    const auto messages = subscriber.messages();
    // Within a cycle the records go first, in the order given, then one `last` for each scrip in
    // it, ordered by where the scrip's newest record stood. In the first cycle B's newest is
    // second and A's is fourth, so B's `last` precedes A's. A has none in the second cycle, where
    // it had no record.
    const std::pair<std::string, std::string> expected[] = {
        {"A/record", "1.5"}, {"B/record", "10"}, {"A/record", "2.5"}, {"A/record", "3.5"}, {"B/last", "10"},
        {"A/last", "3.5"},   {"C/record", "7"},  {"B/record", "11"},  {"C/last", "7"},     {"B/last", "11"}};
    ASSERT_EQ(messages.size(), std::size(expected)) << listed(messages);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& [topic, price] = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(messages[i].topic, "desk/" + topic);
        if (topic.ends_with("/last")) {
            EXPECT_EQ(lastValue(messages[i], "LTP"), price);
            // Ten times the price, as `recordOf` set it: "3.5" expects "35". This shows that the
            // volume comes from the same record as the price.
            EXPECT_EQ(lastValue(messages[i], "VTT"), std::to_string(static_cast<int>(std::stod(price) * 10)));
        } else {
            const auto record = readRecordPayload(messages[i].payload);
            ASSERT_TRUE(record);
            EXPECT_EQ(record->bar.ltp, std::stod(price));
        }
    }
    expectRisingSeq(messages);
}

// The three `last` topics and the status are retained by the broker, so they reach a subscriber
// that connects after the publishing is over. The records are not retained, so that subscriber
// must get none of them.
TEST(Publisher, ALateSubscriberGetsEveryScripsLastValuesAndTheStatusAtOnce) {
    TestBroker broker;
    const auto scrips = scripsNamed({"A", "B", "C"});
    Publisher publisher(targetOf(broker), scrips, BarPeriod::Second, quickOptions());
    {
        TestSubscriber early(broker.host(), broker.port(), "desk/+/last");
        for (double price : {1.5, 2.5, 3.5}) {
            std::vector<PublishedRecord> records{recordOf(0, price), recordOf(1, price + 10), recordOf(2, price + 20)};
            publisher.publish(records);
        }
        // The broker holds the newest once the early subscriber saw it.
        ASSERT_TRUE(early.waitFor([](const auto& messages) {
            const auto forC = onTopicsEndingWith(messages, "/C/last");
            // 23.5 is C's third price, 3.5 + 20. C comes last in each cycle, so A's and B's newest
            // values have reached the broker before it. The newline in the search ties the match
            // to the start of a line, so that a field whose name merely ends in LTP can't satisfy
            // it.
            return !forC.empty() && forC.back().payload.find("\nLTP=23.5") != std::string::npos;
        }));
    }
    TestSubscriber late(broker.host(), broker.port(), "desk/#");
    ASSERT_TRUE(late.waitFor([](const auto& messages) { return messages.size() >= 4; }));
    const auto messages = late.messages();
    // The retained flag is set only on messages the broker replays for a new subscription, so a
    // live record or `last` slipping in would fail here.
    for (const auto& message : messages) EXPECT_TRUE(message.retained) << message.topic;
    const auto status = onTopicsEndingWith(messages, "desk/status");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].payload, "online");
    const std::pair<std::string, std::string> newest[] = {{"A", "3.5"}, {"B", "13.5"}, {"C", "23.5"}};
    for (const auto& [ticker, price] : newest) {
        const auto last = onTopicsEndingWith(messages, "/" + ticker + "/last");
        ASSERT_EQ(last.size(), 1u) << ticker;
        EXPECT_EQ(lastValue(last[0], "LTP"), price);
        EXPECT_EQ(lastValue(last[0], "LTT"), "10:00:00");
        // The payload names the scrip by its topic name, "A-EQ", while the topic has the ticker,
        // "A".
        EXPECT_EQ(readLastPayload(last[0].payload)->scrip, ticker + "-EQ");
    }
}

TEST(Publisher, HealsWhenTheBrokerComesBackAndSendsWhatItQueuedInOrder) {
    TestBroker broker({}, true);
    TestSubscriber subscriber(broker.host(), broker.port(), "desk/#", "healing-subscriber");
    // Declared before the publisher, so it is in place for the publisher's first line and is
    // destroyed after the publisher has gone.
    ConsoleCapture console;
    Publisher publisher(targetOf(broker), scripsNamed({"A"}), BarPeriod::Tick, quickOptions());
    std::vector<PublishedRecord> before{recordOf(0, 1), recordOf(0, 2)};
    publisher.publish(before);
    // Both records must have arrived before the broker stops; otherwise the test would not tell
    // records sent before the break from those queued during it.
    ASSERT_TRUE(subscriber.waitForCount("/A/record", 2));

    broker.stop();
    // The publisher has to notice the loss first. Only then are 3, 4 and 5 surely handed over
    // while it is without a connection.
    ASSERT_TRUE(testing::eventually([&] { return console.text().find("Publish broker lost - ") != std::string::npos; }))
        << console.text();
    // The broker is away: the feed hands its records over as ever.
    for (double price : {3.0, 4.0, 5.0}) {
        std::vector<PublishedRecord> records{recordOf(0, price)};
        EXPECT_EQ(publisher.publish(records), 0u);
    }
    broker.start();
    // What the broker had not confirmed may come twice: the numbers tell.
    ASSERT_TRUE(subscriber.waitFor([](const auto& messages) {
        return onTopicsEndingWith(withoutRepeats(messages), "/A/record").size() >= 5;
    })) << listed(subscriber.messages())
        << console.text();
    const auto messages = withoutRepeats(subscriber.messages());
    // 1 and 2 went out before the break, and 3 to 5 waited through it. A single rising list shows
    // that nothing was lost and that the queue kept its order.
    EXPECT_EQ(pricesOf(recordsIn(messages, "A")), (std::vector<double>{1, 2, 3, 4, 5}));
    // Polled, because the line and the messages reach the test by different ways and either may be
    // first.
    ASSERT_TRUE(testing::eventually([&] {
        return console.text().find("Publish broker back - " + broker.url("desk") + "\n") != std::string::npos;
    })) << console.text();
}

TEST(Publisher, PastTheBoundRecordsAreDroppedAndCountedButTheLastValuesAreNot) {
    TestBroker broker({}, true);
    TestSubscriber subscriber(broker.host(), broker.port(), "desk/#", "bound-subscriber");
    // With the broker down before the publisher exists, nothing leaves the queue, so the counts of
    // dropped records below are exact and don't depend on timing.
    broker.stop();
    PublisherOptions options = quickOptions();
    options.queueLimit = 4;
    Publisher publisher(targetOf(broker), scripsNamed({"A"}), BarPeriod::Tick, options);
    std::vector<PublishedRecord> records;
    for (double price = 1; price <= 6; ++price) records.push_back(recordOf(0, price));
    // With room for four, 1 to 4 are queued and 5 and 6 are dropped. The queue keeps the oldest
    // records and turns away the newest.
    EXPECT_EQ(publisher.publish(records), 2u);
    std::vector<PublishedRecord> full{recordOf(0, 6.5)};
    // The queue is still full, so this record is dropped as well, but its values replace those of
    // 6 in the pending `last`. That is why "6.5" appears among the last prices below and "6" does
    // not.
    EXPECT_EQ(publisher.publish(full), 1u);

    broker.start();
    const auto recordsSeen = [](std::size_t count) {
        // The inner lambda takes `count` by value, since it is called after the outer one has
        // returned and its parameter is gone.
        return [count](const std::vector<ReceivedMessage>& messages) {
            return onTopicsEndingWith(withoutRepeats(messages), "/A/record").size() >= count;
        };
    };
    // Once the four waiting records are out there is room again, so the next `publish` must drop
    // nothing.
    ASSERT_TRUE(subscriber.waitFor(recordsSeen(4))) << listed(subscriber.messages());
    std::vector<PublishedRecord> after{recordOf(0, 7)};
    EXPECT_EQ(publisher.publish(after), 0u);
    ASSERT_TRUE(subscriber.waitFor([](const auto& messages) {
        const auto last = onTopicsEndingWith(withoutRepeats(messages), "/A/last");
        return !last.empty() && lastValue(last.back(), "LTP") == "7";
    })) << listed(subscriber.messages());
    const auto messages = withoutRepeats(subscriber.messages());
    EXPECT_EQ(pricesOf(recordsIn(messages, "A")), (std::vector<double>{1, 2, 3, 4, 7}));
    // The cycle sent has its newest `last`; the dropped records left one,
    // with the newest values they had, after the records that waited.
    EXPECT_EQ(lastPricesOf(messages, "A"), (std::vector<std::string>{"4", "6.5", "7"}));
}

// Expected on the wire for A: 1, 2, 3, `last` 3, `last` 5, then 4 with no `last` of its own.
// Sending 4's would leave the older price as the broker's retained value.
TEST(Publisher, ADroppedRecordsLastIsNotSetBackByAnOlderRecordSentAfterIt) {
    TestBroker broker({}, true);
    TestSubscriber subscriber(broker.host(), broker.port(), "desk/#", "order-subscriber");
    broker.stop();
    PublisherOptions options = quickOptions();
    options.queueLimit = 4;
    Publisher publisher(targetOf(broker), scripsNamed({"A", "B"}), BarPeriod::Tick, options);
    std::vector<PublishedRecord> first{recordOf(0, 1), recordOf(0, 2), recordOf(0, 3)};
    EXPECT_EQ(publisher.publish(first), 0u);
    // 4 waits behind the first cycle; 5 finds no room. Its `last` goes
    // after the first cycle, before 4, whose cycle's `last` is then stale.
    std::vector<PublishedRecord> second{recordOf(0, 4), recordOf(0, 5)};
    // Three records wait already, so with a limit of four only the first of these two fits.
    EXPECT_EQ(publisher.publish(second), 1u);
    broker.start();
    ASSERT_TRUE(subscriber.waitFor([](const auto& messages) {
        return onTopicsEndingWith(withoutRepeats(messages), "/A/record").size() >= 4;
    })) << listed(subscriber.messages());
    // B's `last` comes after everything A had waiting.
    std::vector<PublishedRecord> other{recordOf(1, 9)};
    EXPECT_EQ(publisher.publish(other), 0u);
    ASSERT_TRUE(subscriber.waitForCount("/B/last", 1)) << listed(subscriber.messages());
    const auto messages = withoutRepeats(subscriber.messages());
    EXPECT_EQ(pricesOf(recordsIn(messages, "A")), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(lastPricesOf(messages, "A"), (std::vector<std::string>{"3", "5"}));
    // A new subscriber is given the retained value, which shows what the broker holds in the end
    // and not merely what passed by.
    TestSubscriber late(broker.host(), broker.port(), "desk/A/last");
    ASSERT_TRUE(late.waitForCount("/A/last", 1));
    EXPECT_EQ(lastValue(late.messages().front(), "LTP"), "5");
}

TEST(Publisher, AStopSendsWhatIsQueuedThenSaysOffline) {
    TestBroker broker;
    TestSubscriber subscriber(broker.host(), broker.port(), "desk/#");
    {
        Publisher publisher(targetOf(broker), scripsNamed({"A", "B"}), BarPeriod::Minute, quickOptions());
        std::vector<PublishedRecord> records;
        // The records alternate between the two scrips, and there are enough of them that some are
        // likely still queued when the stop comes.
        for (int i = 0; i < 200; ++i) records.push_back(recordOf(i % 2, i));
        publisher.publish(records);
        // `stop` must send what is queued before it returns. The destructor then runs on a
        // publisher already stopped and must neither send nor report anything more.
        publisher.stop();
    }
    ASSERT_TRUE(subscriber.waitFor([](const auto& messages) {
        const auto status = onTopicsEndingWith(messages, "desk/status");
        return !status.empty() && status.back().payload == "offline";
    })) << subscriber.messages().size();
    const auto messages = subscriber.messages();
    EXPECT_EQ(onTopicsEndingWith(messages, "/record").size(), 200u);
    // The status has to be the very last message: a record after "offline" would come from a
    // publisher that subscribers take to be gone.
    EXPECT_EQ(messages.back().topic, "desk/status");
}

// The message is printed once, however many attempts fail, and the records still waiting are
// counted when the publisher goes.
TEST(Publisher, WithoutABrokerItSaysSoOnceAndStopsAtOnce) {
    int port = 0;
    {
        // Started only to learn a free port. The broker is gone at the end of the block, so
        // nothing listens there and connections are refused.
        TestBroker broker;
        port = broker.port();
    }
    ConsoleCapture console;
    PublishTarget target;
    target.url = parseBrokerUrl("mqtt://127.0.0.1:" + std::to_string(port) + "/desk", "Publish");
    {
        Publisher publisher(target, scripsNamed({"A"}), BarPeriod::Tick, quickOptions());
        ASSERT_TRUE(testing::eventually(
            [&] { return console.text().find("Publish broker unreachable - ") != std::string::npos; }));
        std::vector<PublishedRecord> records{recordOf(0, 1)};
        // Without a connection the record is queued, not dropped, so the count is 0. It appears in
        // the line printed at the stop instead.
        EXPECT_EQ(publisher.publish(records), 0u);
    }
    // Read after the publisher's destructor has run, so the closing line is in the text.
    const std::string text = console.text();
    // The first and the last match are at the same place, so there is just one. The next check
    // rules out that both searches found nothing.
    EXPECT_EQ(text.find("Publish broker unreachable - "), text.rfind("Publish broker unreachable - ")) << text;
    EXPECT_NE(text.find("Publish broker unreachable - Connection refused\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("Publish - 1 records not sent at the stop\n")) << text;
}

// Something that is no MQTT broker takes the connection, answers with what
// it speaks and hangs up: the library reports a failure of the system with
// no code of the system's.
TEST(Publisher, AServerThatIsNoBrokerIsSaidToHaveClosedTheConnection) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 from the initialisation, which lets the system choose a free one.
    // `getsockname` below writes the chosen port back into `address`.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // Serves a single connection and ends. A failed `accept` ends it as well, so the `join` below
    // can't hang on that.
    std::thread server([listener] {
        const int peer = ::accept(listener, nullptr, nullptr);
        if (peer < 0) return;
        // The request is read before the answer goes out, because closing a TCP socket with unread
        // data can reset the connection instead of ending it in order, which the publisher would
        // see as a different error.
        char request[64];
        ::recv(peer, request, sizeof request, 0);
        const char answer[] = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n";
        ::send(peer, answer, sizeof answer - 1, MSG_NOSIGNAL);
        ::close(peer);
    });
    ConsoleCapture console;
    PublishTarget target;
    // `sin_port` is in network byte order, so it is converted before it goes into the URL.
    target.url = parseBrokerUrl("mqtt://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/desk", "Publish");
    {
        Publisher publisher(target, scripsNamed({"A"}), BarPeriod::Tick, quickOptions());
        ASSERT_TRUE(testing::eventually([&] {
            return console.text().find("Publish broker unreachable - ") != std::string::npos;
        })) << console.text();
    }
    // Joined before the listener is closed, as the thread still uses that descriptor. A
    // `std::thread` destroyed without being joined would end the program.
    server.join();
    ::close(listener);
    EXPECT_NE(console.text().find("Publish broker unreachable - the other end closed the connection\n"),
              std::string::npos)
        << console.text();
}

// A broker that stops answering (frozen) with its connection open: what
// was handed over waits, sent or not, and none of it is acknowledged.
TEST(Publisher, ABrokerThatStopsAnsweringIsSaidToBeBehindAndTheStopSaysWhatWasNotSent) {
    TestBroker broker;
    ConsoleCapture console;
    testing::FixedClock clock(2026, 12, 24, 10, 0, 0);
    // The clock is put in place before the publisher is made and, being declared earlier, outlives
    // it, so the publisher's thread never reads a clock that is gone.
    platform::ScopedClock useClock(clock);
    PublisherOptions options = quickOptions();
    options.inFlightLimit = 10;  // some go out unacknowledged, the rest wait in the queue
    // Nothing will be acknowledged, so the stop waits this whole bound. Kept short, it keeps the
    // test short.
    options.stopBound = 200ms;
    Publisher publisher(targetOf(broker), scripsNamed({"A", "B"}), BarPeriod::Tick, options);
    // The connection has to stand before the broker freezes; otherwise this would test an
    // unreachable broker and not a silent one.
    ASSERT_TRUE(testing::eventually([&] { return console.text().find("Publishing to ") != std::string::npos; }));
    broker.freeze();
    std::vector<PublishedRecord> records;
    for (int i = 0; i < 30; ++i) records.push_back(recordOf(i % 2, i));
    publisher.publish(records);
    // Collects the console lines that say "Publish behind", each cut before its newline, in the
    // order they were printed.
    const auto behindLines = [&] {
        const std::string text = console.text();
        std::vector<std::string> lines;
        for (std::size_t at = text.find("Publish behind"); at != std::string::npos;
             at = text.find("Publish behind", at + 1))
            lines.push_back(text.substr(at, text.find('\n', at) - at));
        return lines;
    };
    // The records are handed over at 10:00:00, so the second of each step is also their age.
    // Nothing is said at 5 s and the first line comes at 6 s. The next comes ten seconds after
    // that: not yet at 15 s, but at 16 s.
    const struct {
        int second;
        std::vector<std::string> said;  // by then
    } steps[] = {
        {5, {}},
        {6, {"Publish behind - 30 records waiting, 6 s"}},
        {15, {"Publish behind - 30 records waiting, 6 s"}},
        {16, {"Publish behind - 30 records waiting, 6 s", "Publish behind - 30 records waiting, 16 s"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.second);
        clock.setTime(10, 0, step.second);
        std::vector<PublishedRecord> none;
        // An empty cycle hands over nothing, but lets the publisher look at the clock, as a quiet
        // feed would.
        publisher.publish(none);
        // The publisher's thread may have said it first: it is said once.
        EXPECT_TRUE(testing::eventually([&] { return behindLines().size() >= step.said.size(); }));
        // The wait ends when enough lines are there; the comparison then fails if there is one too
        // many.
        EXPECT_EQ(behindLines(), step.said) << console.text();
        // Records sent but not acknowledged count as waiting, so it stays at 30 although up to ten
        // may have gone out.
        EXPECT_EQ(publisher.backlog().waiting, 30u);
        EXPECT_EQ(publisher.backlog().age, std::chrono::seconds(step.second));
    }
    publisher.stop();
    // Unacknowledged records are reported as not sent, since nothing shows that the broker took
    // them.
    EXPECT_TRUE(console.text().ends_with("Publish - 30 records not sent at the stop\n")) << console.text();
    broker.thaw();
}

TEST(Publisher, ARefusedLoginIsReportedWithoutThePassword) {
    // The broker knows one other user (password "otherpass").
    testing::TempFolder passwords;
    testing::writeFile(
        passwords.file("passwords"),
        "other:$7$101$ReZSZeYN2gdmTDMa$luCl4okJV2BIZtpDHt5gfxF4mXXE3JqQdplqocqh8yicYhPs8hqoEKhsyXE6bHoGIZ/"
        "fGJVR1E9qxDWb1/h+cw==\n");
    // The folder is declared before the broker and so is removed after it, which keeps the
    // password file there as long as the broker runs.
    TestBroker broker("password_file " + passwords.file("passwords") + "\n");
    ConsoleCapture console;
    PublishTarget target = targetOf(broker);
    target.user = "trader";
    target.password = "s3cret-Passw0rd";
    {
        Publisher publisher(target, scripsNamed({"A"}), BarPeriod::Tick, quickOptions());
        ASSERT_TRUE(testing::eventually([&] {
            return console.text().find("Publish broker unreachable - ") != std::string::npos;
        })) << console.text();
    }
    // The stem matches both spellings, "authorised" and "authorized", so the check does not hang
    // on the library's exact wording.
    EXPECT_NE(console.text().find("authori"), std::string::npos) << console.text();
    // Looks for the beginning of the password only, so that a shortened copy of it in a message is
    // caught too.
    EXPECT_EQ(console.text().find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace tickora
