// Latency from the server's UpdateNotify to the record's line in the closed
// quotes file: 500 scrips, 20,000 values a second (2,500 trades of eight
// values), RefreshPeriod 50, tick mode. The charting stand-in reads the
// quotes file when it is asked to import it, which happens right after the
// file is closed; every trade's price is its sequence number, so each line
// names the notification it came from.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "bench/bench_support.h"
#include "charting/broker_app.h"
#include "feeder/feeder_thread.h"
#include "platform/com_object.h"
#include "platform/posix/class_registry.h"
#include "quotes/topic_map.h"
#include "rtd/rtd_client.h"
#include "servers/notifying_server.h"
#include "tests/support/worker_feeder.h"

namespace tickora::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kScrips = 500;
constexpr int kTradesPerSecond = 2500;
constexpr int kIntervalMs = 5;
constexpr int kSeconds = 8;
constexpr int kMaxTrades = kTradesPerSecond * (kSeconds + 2);

struct Timeline {
    std::vector<std::atomic<std::int64_t>> notified = std::vector<std::atomic<std::int64_t>>(kMaxTrades + 1);
    std::vector<std::int64_t> latencies;  // microseconds, import thread only
    std::vector<char> seen = std::vector<char>(kMaxTrades + 1, 0);
};
Timeline timeline;

std::int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

class LoadServer : public servers::NotifyingServer {
public:
    ~LoadServer() override { stopRunning(); }
    HRESULT STDMETHODCALLTYPE ConnectData(LONG, SAFEARRAY**, VARIANT_BOOL*, VARIANT*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DisconnectData(LONG) override { return S_OK; }

private:
    void run() override {
        int sequence = 0;
        double owed = 0;
        const double perRound = kTradesPerSecond * kIntervalMs / 1000.0;
        std::vector<int> volume(kScrips, 1000);
        while (pause(std::chrono::milliseconds(kIntervalMs)) && sequence < kMaxTrades) {
            std::vector<servers::TopicValues::Pending> values;
            std::vector<int> batch;
            for (owed += perRound; owed >= 1 && sequence < kMaxTrades; owed -= 1) {
                const int scrip = ++sequence % kScrips;
                volume[scrip] += 10;
                using platform::OwnedVariant;
                const LONG base = topicIdFor(scrip, TopicField::OI);
                values.push_back({base + 0, OwnedVariant::ofInteger(5000)});
                values.push_back({base + 1, OwnedVariant::ofText("10:15:23")});
                values.push_back({base + 2, OwnedVariant::ofInteger(volume[scrip])});
                values.push_back({base + 3, OwnedVariant::ofDouble(99.5)});
                values.push_back({base + 4, OwnedVariant::ofDouble(100.5)});
                values.push_back({base + 5, OwnedVariant::ofInteger(10)});
                values.push_back({base + 6, OwnedVariant::ofInteger(20)});
                values.push_back({base + 7, OwnedVariant::ofDouble(sequence)});
                batch.push_back(sequence);
            }
            const std::int64_t at = nowMicros();
            for (int traded : batch) timeline.notified[traded].store(at);
            if (!deliver(std::move(values))) return;
        }
    }
};

// Reads the closed quotes file at every import.
class MeasuringBroker final : public platform::ComObject<MeasuringBroker, IDispatch> {
public:
    explicit MeasuringBroker(std::string quotes) : quotes_(std::move(quotes)) {}
    static bool answers(REFIID) { return true; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return *count = 0, S_OK; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        *ids = names[0][0] == u'I' ? 4 : 1;  // Import, or anything else
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        if (id != 4) return S_OK;
        const std::int64_t at = nowMicros();
        std::ifstream in(quotes_);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[line.find(',') - 1] == 'e') continue;  // depth lines repeat the price
            std::istringstream fields(line);
            std::string field;
            for (int i = 0; i < 7; ++i) std::getline(fields, field, ',');
            const int sequence = std::atoi(field.c_str());
            if (sequence <= 0 || sequence > kMaxTrades || timeline.seen[sequence]) continue;
            timeline.seen[sequence] = 1;
            timeline.latencies.push_back(at - timeline.notified[sequence].load());
        }
        return S_OK;
    }

private:
    std::string quotes_;
};

int run() {
    QuietConsole quiet;
    BenchFolder folder(kScrips, "RefreshPeriod=50\nBarPeriod=0\n");
    auto* server = new LoadServer();
    server->AddRef();
    platform::registerClass("Bench.Load", CLSID{9, 9, 9, {9}},
                            [server](REFIID riid, void** object) { return server->QueryInterface(riid, object); });
    const std::string quotes = folder.outputFolder() + "abquotes.csv";
    platform::registerClass(kBrokerProgId, CLSID{8, 8, 8, {8}}, [quotes](REFIID riid, void** object) {
        return (new MeasuringBroker(quotes))->QueryInterface(riid, object);
    });

    auto worker = folder.makeWorker();
    worker->updateLoop.rtdClient().connect("Bench.Load");
    worker->updateLoop.rtdClient().startServer();
    Feeder feederParts = testing::feederOf(*worker);
    std::thread feeder([&] { FeederThread(feederParts, nullptr); });
    subscribeScrips(worker->settings, [&](std::int32_t id, const std::string& name, const std::string& field) {
        worker->updateLoop.rtdClient().connectTopic(id, name, field);
    });
    const auto stop = platform::Event::create(platform::Event::Reset::Manual, false);
    std::thread loop([&] { worker->updateLoop.run(stop); });
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    worker->stopEvent.set();
    feeder.join();
    stop.set();
    loop.join();
    worker.reset();
    server->Release();

    auto& latencies = timeline.latencies;
    if (latencies.empty()) {
        std::printf("no records measured\n");
        return 1;
    }
    std::sort(latencies.begin(), latencies.end());
    const auto percentile = [&](double p) {
        return latencies[static_cast<std::size_t>(p * (latencies.size() - 1))] / 1000.0;
    };
    std::printf("latency over %zu records: p50 %.1f ms, p99 %.1f ms (target: p99 within 55 ms)\n", latencies.size(),
                percentile(0.5), percentile(0.99));
    return 0;
}

}  // namespace
}  // namespace tickora::bench

int main() { return tickora::bench::run(); }
