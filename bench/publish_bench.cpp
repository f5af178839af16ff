// The desk feed against a broker on this machine (Debian's mosquitto,
// started for the run): messages per second from the publisher through the
// broker to 1, 10 and 50 subscribers at 100, 1,000 and 10,000 scrips; the
// feeder cycle's cost with publishing on and off; and the time from the
// feeder's hand-over to a subscriber's receipt.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "desk/mqtt_client.h"
#include "desk/publisher.h"
#include "desk/record_payload.h"
#include "feeder/feeder_thread.h"
#include "tests/support/instant_broker.h"
#include "tests/support/test_broker.h"
#include "tests/support/worker_feeder.h"

namespace tickora::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Counts what it receives; with a receipt log, notes when each record
// whose close is its index arrived.
class CountingSubscriber {
public:
    CountingSubscriber(const testing::TestBroker& broker, const std::string& pattern = "desk/#",
                       std::vector<Clock::time_point>* receipts = nullptr)
        : receipts_(receipts) {
        MqttClient::Events events;
        events.connected = [this, pattern](int) { client_->subscribe(pattern, 1); };
        events.subscribed = [this](int) { subscribed_ = true; };
        events.message = [this](std::string_view topic, std::string_view payload, bool) {
            if (topic.ends_with("/record")) {
                ++records_;
                if (receipts_) {
                    const auto record = readRecordPayload(payload);
                    const auto index = record ? static_cast<std::size_t>(record->bar.ltp) : receipts_->size();
                    if (index < receipts_->size()) (*receipts_)[index] = Clock::now();
                }
            } else if (topic.ends_with("/last")) {
                ++lasts_;
            }
        };
        client_ = std::make_unique<MqttClient>("", true, std::move(events));
        client_->connect(broker.host(), broker.port(), 60);
        thread_ = std::thread([this] {
            while (!stop_) client_->loop(std::chrono::milliseconds(10));
        });
        while (!subscribed_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CountingSubscriber() {
        stop_ = true;
        thread_.join();
    }
    std::size_t records() const { return records_; }
    std::size_t messages() const { return records_ + lasts_; }

private:
    std::vector<Clock::time_point>* receipts_;
    std::unique_ptr<MqttClient> client_;
    std::atomic<std::size_t> records_{0};
    std::atomic<std::size_t> lasts_{0};
    std::atomic<bool> subscribed_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::vector<ScripInfo> benchScrips(int count) {
    std::vector<ScripInfo> scrips(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ScripInfo& scrip = scrips[static_cast<std::size_t>(i)];
        scrip.topicName = "S" + std::to_string(i) + "-EQ";
        scrip.ticker = "S" + std::to_string(i);
        scrip.ltpField = "LTP";
        scrip.lttField = "LTT";
        scrip.volumeField = "VTT";
        scrip.oiField = "OI";
        scrip.bidField = "BID";
        scrip.askField = "ASK";
        scrip.bidQtyField = "BQ";
        scrip.askQtyField = "AQ";
    }
    return scrips;
}

PublishedRecord benchRecord(std::uint32_t scrip, double price) {
    PublishedRecord published{scrip, {}};
    QuoteBar& bar = published.record;
    bar.date = "20261224";
    bar.time = "10:15:23.47";
    bar.open = bar.high = bar.low = bar.ltp = price;
    bar.volume = 75;
    bar.volumeToday = 1250350;
    bar.oi = 120000;
    bar.bid = price - 0.05;
    bar.ask = price + 0.05;
    bar.bidQty = 100;
    bar.askQty = 150;
    return published;
}

PublishTarget benchTarget(const testing::TestBroker& broker) {
    PublishTarget target;
    target.url = parseBrokerUrl(broker.url("desk"), "Publish");
    target.clientId = "publish-bench";
    return target;
}

// Arguments: scrips, subscribers. Each iteration publishes about 20,000
// records, a record per scrip per cycle, and ends when every subscriber
// has them all. Without subscribers of the whole feed, one subscriber of
// the last scrip alone tells when the broker has taken everything: the
// broker handles one client's messages in their order.
void publishThroughput(benchmark::State& state) {
    QuietConsole quiet;
    const int scrips = static_cast<int>(state.range(0));
    const int cycles = std::max(1, 20000 / scrips);
    testing::TestBroker broker;
    std::vector<std::unique_ptr<CountingSubscriber>> subscribers;
    for (int i = 0; i < state.range(1); ++i) subscribers.push_back(std::make_unique<CountingSubscriber>(broker));
    const bool sentinel = subscribers.empty();
    if (sentinel)
        subscribers.push_back(
            std::make_unique<CountingSubscriber>(broker, "desk/S" + std::to_string(scrips - 1) + "/record"));
    Publisher publisher(benchTarget(broker), benchScrips(scrips), BarPeriod::Tick);
    std::vector<PublishedRecord> cycle;
    for (int i = 0; i < scrips; ++i) cycle.push_back(benchRecord(static_cast<std::uint32_t>(i), 1234.55 + i));
    std::size_t published = 0;
    double seconds = 0;
    const std::size_t firstMessages = subscribers.front()->messages();
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int c = 0; c < cycles; ++c) {
            std::vector<PublishedRecord> records = cycle;
            publisher.publish(records);
        }
        published += static_cast<std::size_t>(cycles * scrips);
        const std::size_t expected = sentinel ? published / static_cast<std::size_t>(scrips) : published;
        for (const auto& subscriber : subscribers) {
            while (subscriber->records() < expected) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    if (!sentinel) {
        const double messages = static_cast<double>(subscribers.front()->messages() - firstMessages);
        state.counters["messages/s"] = messages / seconds;
    }
    state.counters["records/s"] = static_cast<double>(published) / seconds;
    state.SetLabel(sentinel ? "broker only" : std::to_string(state.range(1)) + " subscribers of everything");
}

// Arguments: scrips, and 1 to publish. The feeder's own time per cycle
// (Client=Files, no archives), every scrip's record pending.
void feederCyclePublishing(benchmark::State& state) {
    QuietConsole quiet;
    testing::registerInstantBroker();
    testing::TestBroker broker;
    const int scrips = static_cast<int>(state.range(0));
    BenchFolder folder(scrips, "Client=Files\n" + (state.range(1) ? "Publish=" + broker.url("desk") + "\n" : ""));
    // A full queue's report goes to the error log of the working folder.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.file("."));
    {
        auto worker = folder.makeWorker();
        Feeder feeder = testing::feederOf(*worker);
        feeder.start();
        for (auto _ : state) {
            state.PauseTiming();
            {
                platform::LockGuard lock(worker->bars.barLock);
                for (int i = 0; i < scrips; ++i) {
                    QuoteBar bar = benchRecord(0, 1234.55 + i).record;
                    bar.pending = 1;
                    worker->bars.currentBars[i] = bar;
                }
            }
            state.ResumeTiming();
            feeder.runCycle();
        }
        feeder.stop();
    }
    std::filesystem::current_path(previous);
    state.counters["us/record"] = benchmark::Counter(static_cast<double>(scrips),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
    state.SetLabel(state.range(1) ? "publishing" : "not publishing");
}

// From publish() to a subscriber's receipt, one record at a time every
// millisecond, 100 scrips; p50 and p99 in microseconds.
void publishLatency(benchmark::State& state) {
    QuietConsole quiet;
    constexpr int kRecords = 2000;
    testing::TestBroker broker;
    std::vector<Clock::time_point> sent(kRecords), received(kRecords);
    CountingSubscriber subscriber(broker, "desk/#", &received);
    Publisher publisher(benchTarget(broker), benchScrips(100), BarPeriod::Tick);
    for (auto _ : state) {
        for (int i = 0; i < kRecords; ++i) {
            std::vector<PublishedRecord> records{benchRecord(static_cast<std::uint32_t>(i % 100), i)};
            sent[static_cast<std::size_t>(i)] = Clock::now();
            publisher.publish(records);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        while (subscriber.records() < static_cast<std::size_t>(kRecords))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<double> micros;
    for (int i = 0; i < kRecords; ++i)
        micros.push_back(std::chrono::duration<double, std::micro>(received[i] - sent[i]).count());
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

BENCHMARK(publishThroughput)
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->Args({1000, 10})
    ->Args({1000, 50})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(feederCyclePublishing)->ArgsProduct({{100, 1000, 10000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(publishLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tickora::bench
