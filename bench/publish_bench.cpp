// The desk feed against a broker on this machine (Debian's mosquitto,
// started for the run): messages per second from the publisher through the
// broker to 1, 10 and 50 subscribers at 100, 1,000 and 10,000 scrips, with
// the publisher thread's CPU per record beside a bare loop of
// mosquitto_publish of the same payloads; the
// feeder cycle's cost with publishing on and off; the time from the
// feeder's hand-over to a subscriber's receipt; and the time from a
// trade's UpdateNotify at the publishing Tickora to its value in the
// refresh a second Tickora takes from Tickora.Remote.

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "bench/bench_support.h"
#include "desk/desk_topics.h"
#include "desk/last_payload.h"
#include "desk/mqtt_client.h"
#include "desk/publisher.h"
#include "desk/record_payload.h"
#include "feeder/feeder_thread.h"
#include "platform/posix/class_registry.h"
#include "quotes/topic_map.h"
#include "rtd/rtd_client.h"
#include "servers/notifying_server.h"
#include "servers/remote_server.h"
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
                const auto values = readLastPayload(payload);
                if (values && !values->fields.empty()) newestPrice_ = std::stod(values->fields.front().second);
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
    // The price of the newest `last` that came.
    double newestPrice() const { return newestPrice_; }

private:
    std::vector<Clock::time_point>* receipts_;
    std::unique_ptr<MqttClient> client_;
    std::atomic<std::size_t> records_{0};
    std::atomic<std::size_t> lasts_{0};
    std::atomic<double> newestPrice_{0};
    std::atomic<bool> subscribed_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// This process's threads, by their kernel ids.
std::set<int> processThreads() {
    std::set<int> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        threads.insert(std::stoi(entry.path().filename().string()));
    return threads;
}

// The thread that the call started; -1 when it was not one.
template <typename Call>
int threadStartedBy(Call call) {
    const std::set<int> before = processThreads();
    call();
    int started = -1;
    for (const int thread : processThreads()) {
        if (!before.contains(thread)) started = started == -1 ? thread : -2;
    }
    return started < 0 ? -1 : started;
}

// The CPU time a thread of this process has had, from the kernel's
// scheduler counters (the figure CLOCK_THREAD_CPUTIME_ID gives the thread
// itself), in nanoseconds.
double threadCpuNanos(int thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/schedstat");
    double nanos = 0;
    stat >> nanos;
    return nanos;
}

double ownCpuNanos() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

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

// Each cycle of the throughput benches: `perScrip` records of every scrip,
// at least about 20,000 records an iteration.
std::vector<PublishedRecord> benchCycle(int scrips, int perScrip) {
    std::vector<PublishedRecord> cycle;
    for (int t = 0; t < perScrip; ++t) {
        for (int i = 0; i < scrips; ++i) cycle.push_back(benchRecord(static_cast<std::uint32_t>(i), 1234.55 + i + t));
    }
    return cycle;
}

int benchCycles(int scrips, int perScrip) { return std::max(1, 20000 / (scrips * perScrip)); }

// Arguments: scrips, subscribers, records per scrip in a cycle (a desk of
// 10,000 scrips at 100,000 trades/s has 2 with RefreshPeriod 200, 10 with
// 1000). Each iteration ends when every subscriber has all its records.
// Without subscribers of the whole feed, one subscriber of the last scrip
// alone tells when the broker has taken everything: the broker handles one
// client's messages in their order.
void publishThroughput(benchmark::State& state) {
    QuietConsole quiet;
    const int scrips = static_cast<int>(state.range(0));
    const int perScrip = static_cast<int>(state.range(2));
    const int cycles = benchCycles(scrips, perScrip);
    testing::TestBroker broker;
    std::vector<std::unique_ptr<CountingSubscriber>> subscribers;
    for (int i = 0; i < state.range(1); ++i) subscribers.push_back(std::make_unique<CountingSubscriber>(broker));
    const bool sentinel = subscribers.empty();
    if (sentinel)
        subscribers.push_back(
            std::make_unique<CountingSubscriber>(broker, "desk/S" + std::to_string(scrips - 1) + "/record"));
    std::unique_ptr<Publisher> publisher;
    const int publisherThread = threadStartedBy(
        [&] { publisher = std::make_unique<Publisher>(benchTarget(broker), benchScrips(scrips), BarPeriod::Tick); });
    const std::vector<PublishedRecord> cycle = benchCycle(scrips, perScrip);
    std::size_t published = 0;
    std::size_t markers = 0;
    double seconds = 0;
    const std::size_t firstMessages = subscribers.front()->messages();
    const double firstCpu = threadCpuNanos(publisherThread);
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int c = 0; c < cycles; ++c) {
            std::vector<PublishedRecord> records = cycle;
            publisher->publish(records);
        }
        // The `last` messages of the cycles count too: a record of the
        // last scrip alone, of a price of its own, ends the iteration once
        // its `last`, the publisher's final message, came.
        const double marker = 1e6 + static_cast<double>(++markers);
        std::vector<PublishedRecord> end{benchRecord(static_cast<std::uint32_t>(scrips - 1), marker)};
        publisher->publish(end);
        published += cycle.size() * static_cast<std::size_t>(cycles) + 1;
        const std::size_t expected = sentinel ? markers * static_cast<std::size_t>(cycles * perScrip + 1) : published;
        for (const auto& subscriber : subscribers) {
            while (subscriber->records() < expected) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!sentinel) {
            while (subscribers.front()->newestPrice() != marker)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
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
    if (publisherThread > 0)
        state.counters["cpu_us/record"] =
            (threadCpuNanos(publisherThread) - firstCpu) / 1000 / static_cast<double>(published);
    state.SetLabel(sentinel ? "broker only" : std::to_string(state.range(1)) + " subscribers of everything");
}

// The floor of the publisher thread's CPU: the messages it sends for the
// same cycles (each record, and each scrip's `last` after its cycle),
// written beforehand and given to mosquitto_publish in a bare loop at QoS 1
// with the publisher's in-flight bound, until the broker acknowledged them
// all. Arguments: scrips, records per scrip in a cycle.
void bareMosquittoPublish(benchmark::State& state) {
    QuietConsole quiet;
    const int scrips = static_cast<int>(state.range(0));
    const int perScrip = static_cast<int>(state.range(1));
    const int cycles = benchCycles(scrips, perScrip);
    const std::size_t inFlightLimit = PublisherOptions{}.inFlightLimit;
    testing::TestBroker broker;
    const auto infos = benchScrips(scrips);
    struct Message {
        std::string topic;
        std::string payload;
        bool retained = false;
    };
    std::vector<Message> messages;
    std::uint64_t seq = 1;
    for (const PublishedRecord& published : benchCycle(scrips, perScrip)) {
        Message& message = messages.emplace_back();
        message.topic = recordTopic("desk", infos[published.scrip].ticker);
        writeRecordPayload(message.payload, seq++, BarPeriod::Tick, published.record);
    }
    for (const PublishedRecord& published : benchCycle(scrips, 1)) {
        Message& message = messages.emplace_back();
        message.topic = lastTopic("desk", infos[published.scrip].ticker);
        message.retained = true;
        writeLastPayload(message.payload, seq++, infos[published.scrip], published.record, BarPeriod::Tick);
    }
    std::size_t acknowledged = 0;
    bool connected = false;
    MqttClient::Events events;
    events.connected = [&](int code) { connected = code == 0; };
    events.published = [&](int) { ++acknowledged; };
    MqttClient client("bare-publish-bench", true, std::move(events));
    client.connect(broker.host(), broker.port(), 60);
    while (!connected) client.loop(std::chrono::milliseconds(10));
    std::size_t sent = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double startCpu = ownCpuNanos();
        for (int c = 0; c < cycles; ++c) {
            for (const Message& message : messages) {
                while (sent - acknowledged >= inFlightLimit) client.loop(std::chrono::milliseconds(20));
                client.publish(message.topic, message.payload, 1, message.retained);
                ++sent;
                client.loop(std::chrono::milliseconds(0));
            }
        }
        while (acknowledged < sent) client.loop(std::chrono::milliseconds(20));
        cpu += ownCpuNanos() - startCpu;
    }
    client.disconnect();
    const double records = static_cast<double>(state.iterations()) * cycles * scrips * perScrip;
    state.counters["cpu_us/record"] = cpu / 1000 / records;
    state.counters["messages/record"] = static_cast<double>(messages.size()) / (scrips * perScrip);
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
    state.counters["us/record"] = benchmark::Counter(
        static_cast<double>(scrips), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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

constexpr int kDeskScrips = 100;
constexpr int kDeskTrades = 5500;  // one every 2 ms

// The publishing Tickora's RTD server: one trade every 2 ms, its price
// the trade's number, noting when it notified each.
class NumberedTrades : public servers::NotifyingServer {
public:
    explicit NumberedTrades(std::vector<Clock::time_point>& notified) : notified_(notified) {}
    HRESULT STDMETHODCALLTYPE ConnectData(LONG, SAFEARRAY**, VARIANT_BOOL*, VARIANT*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DisconnectData(LONG) override { return S_OK; }

protected:
    ~NumberedTrades() override { stopRunning(); }

private:
    void run() override {
        using platform::OwnedVariant;
        std::vector<LONG> volume(kDeskScrips, 1000);
        for (int trade = 1; trade <= kDeskTrades && pause(std::chrono::milliseconds(2)); ++trade) {
            const int scrip = trade % kDeskScrips;
            volume[static_cast<std::size_t>(scrip)] += 10;
            // A new trade time every 400 trades: a scrip's trades in one
            // second of it are less than a second apart, so no two share
            // a tick's time (its hundredths are the publisher's clock's).
            char time[16];
            std::snprintf(time, sizeof time, "10:%02d:%02d", 15 + trade / 24000, trade / 400 % 60);
            std::vector<servers::TopicValues::Pending> values;
            values.push_back({topicIdFor(scrip, TopicField::LTT), OwnedVariant::ofText(time)});
            values.push_back({topicIdFor(scrip, TopicField::VolumeToday),
                              OwnedVariant::ofInteger(volume[static_cast<std::size_t>(scrip)])});
            values.push_back({topicIdFor(scrip, TopicField::LTP), OwnedVariant::ofDouble(trade)});
            notified_[static_cast<std::size_t>(trade)] = Clock::now();
            if (!deliver(std::move(values))) return;
        }
    }

    std::vector<Clock::time_point>& notified_;
};

// Tickora.Remote as the second Tickora's RTD client calls it, noting when
// each trade's price was in a refresh the client took.
class MeasuredRemote : public servers::RemoteServer {
public:
    MeasuredRemote(std::string settingsFile, std::vector<Clock::time_point>& seen)
        : RemoteServer(std::move(settingsFile)), seen_(seen) {}

    HRESULT STDMETHODCALLTYPE RefreshData(LONG* topicCount, SAFEARRAY** parrayOut) override {
        const HRESULT hr = RemoteServer::RefreshData(topicCount, parrayOut);
        if (FAILED(hr)) return hr;
        const auto at = Clock::now();
        for (LONG topic = 0; topic < *topicCount; ++topic) {
            LONG idAt[] = {0, topic};
            LONG valueAt[] = {1, topic};
            platform::OwnedVariant id;
            platform::OwnedVariant value;
            if (FAILED(SafeArrayGetElement(*parrayOut, idAt, id.put())) || id.get().vt != VT_I4 ||
                id.get().lVal % kFieldsPerScrip != static_cast<LONG>(TopicField::LTP) ||
                FAILED(SafeArrayGetElement(*parrayOut, valueAt, value.put()))) {
                continue;
            }
            const double price = value.get().vt == VT_I4   ? value.get().lVal
                                 : value.get().vt == VT_R8 ? value.get().dblVal
                                                           : 0;
            const auto trade = static_cast<std::size_t>(price);
            if (trade > 0 && trade < seen_.size() && seen_[trade] == Clock::time_point{}) seen_[trade] = at;
        }
        return hr;
    }

protected:
    ~MeasuredRemote() override = default;

private:
    std::vector<Clock::time_point>& seen_;
};

// The first second's trades are left out: they meet the start (the
// remote server holds values until its client has connected every topic).
constexpr std::size_t kDeskWarmUp = 500;

std::vector<double> latenciesMicros(const std::vector<Clock::time_point>& from,
                                    const std::vector<Clock::time_point>& to) {
    std::vector<double> micros;
    for (std::size_t i = kDeskWarmUp + 1; i < from.size(); ++i) {
        if (from[i] != Clock::time_point{} && to[i] != Clock::time_point{})
            micros.push_back(std::chrono::duration<double, std::micro>(to[i] - from[i]).count());
    }
    std::sort(micros.begin(), micros.end());
    return micros;
}

// Tickora A (RefreshPeriod 50, tick mode, Client=Files) on a server of 500
// trades/s over 100 scrips publishes to the broker; Tickora B's RTD client
// reads through Tickora.Remote. From a trade's UpdateNotify to: B's refresh
// with its price, and, in the same run, a plain subscriber's receipt of its
// record (A's cycle and the broker: what B's path adds is the rest).
void deskEndToEndLatency(benchmark::State& state) {
    QuietConsole quiet;
    testing::registerInstantBroker();
    testing::TestBroker broker;
    std::vector<Clock::time_point> notified(kDeskTrades + 1), received(kDeskTrades + 1), seen(kDeskTrades + 1);
    CountingSubscriber subscriber(broker, "desk/+/record", &received);
    BenchFolder publishing(kDeskScrips,
                           "RefreshPeriod=50\nBarPeriod=0\nClient=Files\nPublish=" + broker.url("desk") + "\n", "-a");
    BenchFolder reading(kDeskScrips,
                        "RefreshPeriod=50\nBarPeriod=0\nClient=Files\nRemoteBroker=" + broker.url("desk") + "\n", "-b");
    platform::registerClass("Bench.Trades", CLSID{7, 7, 7, {7}}, [&notified](REFIID riid, void** object) {
        return platform::createObject<NumberedTrades>(riid, object, notified);
    });
    const std::string remoteSettings = reading.file("Tickora.ini");
    platform::registerClass("Bench.Remote", CLSID{6, 6, 6, {6}}, [&](REFIID riid, void** object) {
        return platform::createObject<MeasuredRemote>(riid, object, remoteSettings, seen);
    });
    for (auto _ : state) {
        auto b = reading.makeWorker();
        b->updateLoop.rtdClient().connect("Bench.Remote");
        b->updateLoop.rtdClient().startServer();
        subscribeScrips(b->settings, [&](std::int32_t id, const std::string& name, const std::string& field) {
            b->updateLoop.rtdClient().connectTopic(id, name, field);
        });
        const auto bStop = platform::Event::create(platform::Event::Reset::Manual, false);
        std::thread bLoop([&] { b->updateLoop.run(bStop); });

        auto a = publishing.makeWorker();
        a->updateLoop.rtdClient().connect("Bench.Trades");
        a->updateLoop.rtdClient().startServer();
        Feeder aFeeder = testing::feederOf(*a);
        std::thread feeder([&] { FeederThread(aFeeder, nullptr); });
        subscribeScrips(a->settings, [&](std::int32_t id, const std::string& name, const std::string& field) {
            a->updateLoop.rtdClient().connectTopic(id, name, field);
        });
        const auto aStop = platform::Event::create(platform::Event::Reset::Manual, false);
        std::thread aLoop([&] { a->updateLoop.run(aStop); });

        // Every trade through (a cycle's records go out in the order of
        // their scrips, not of their trades), or a bound well past it.
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        const auto allSeen = [&] {
            return std::none_of(seen.begin() + 1, seen.end(),
                                [](Clock::time_point at) { return at == Clock::time_point{}; });
        };
        while (!allSeen() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        a->stopEvent.set();
        feeder.join();
        aStop.set();
        aLoop.join();
        a.reset();
        bStop.set();
        bLoop.join();
        b.reset();
    }
    platform::unregisterClass("Bench.Trades");
    platform::unregisterClass("Bench.Remote");
    const auto throughRemote = latenciesMicros(notified, seen);
    const auto toSubscriber = latenciesMicros(notified, received);
    if (throughRemote.empty() || toSubscriber.empty()) {
        state.SkipWithError("no trade came through");
        return;
    }
    const auto at = [](const std::vector<double>& sorted, double p) {
        return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))] / 1000.0;
    };
    state.counters["seen_remote"] = static_cast<double>(throughRemote.size());
    state.counters["seen_subscriber"] = static_cast<double>(toSubscriber.size());
    state.counters["remote_p50_ms"] = at(throughRemote, 0.5);
    state.counters["remote_p99_ms"] = at(throughRemote, 0.99);
    state.counters["subscriber_p50_ms"] = at(toSubscriber, 0.5);
    state.counters["subscriber_p99_ms"] = at(toSubscriber, 0.99);
}

BENCHMARK(publishThroughput)
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}, {1}})
    ->ArgsProduct({{10000}, {1}, {2, 10}})
    ->Args({1000, 10, 1})
    ->Args({1000, 50, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(bareMosquittoPublish)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({10000, 2})
    ->Args({10000, 10})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(feederCyclePublishing)->ArgsProduct({{100, 1000, 10000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(publishLatency)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(deskEndToEndLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tickora::bench
