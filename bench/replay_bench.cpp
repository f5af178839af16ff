// A recorded day played at `pace 0`: a generated recording of 1,000 scrips
// at 5,000 trades a second (a batch of 100 trades every 20 ms, each trade
// the scrip's eight values, in the recorder's form) played by the replay
// server through the real RTD client, update loop and feeder thread in
// tick mode, with an automation object that answers the imports at once.
// Timed from the first value folded to the last tick written by the
// feeder. Measured in the same run: reading the recording alone (the file
// read and its lines parsed, as the server does before it plays), the
// floor of any replay of it. Every tick must reach the output.

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "feeder/feeder_thread.h"
#include "platform/automation.h"
#include "quotes/topic_map.h"
#include "rtd/replay_text.h"
#include "rtd/rtd_client.h"
#include "servers/registration.h"
#include "servers/replay_script.h"
#include "servers/replay_server.h"
#include "tests/support/instant_broker.h"
#include "tests/support/worker_feeder.h"

namespace tickora::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScrips = 1000;
constexpr int kTradesPerSecond = 5000;
constexpr int kBatchMs = 20;
constexpr int kTradesPerBatch = kTradesPerSecond * kBatchMs / 1000;
constexpr double kHeavyDayValues = 5000.0 * 8 * 6 * 3600;

struct Recording {
    std::string text;
    std::uint64_t values = 0;
    std::uint64_t trades = 0;
};

// The scrips of a batch are distinct, as in a refresh, and in ascending
// order, as the recorder writes them.
Recording generate(int seconds) {
    // BenchFolder's field texts, in the order of their topic ids.
    static constexpr const char* kFields[] = {"OI", "LTT", "VTT", "BID", "ASK", "BQ", "AQ", "LTP"};
    Recording recording;
    recording.text = "pace 0\n# Tickora recording from 2026-12-22 09:15:00\n";
    std::mt19937 random(7);
    std::vector<int> volume(kScrips, 1000);
    std::vector<int> order(kScrips);
    for (int i = 0; i < kScrips; ++i) order[i] = i;
    const int batches = seconds * 1000 / kBatchMs;
    for (int b = 0; b < batches; ++b) {
        std::shuffle(order.begin(), order.end(), random);
        std::vector<int> scrips(order.begin(), order.begin() + kTradesPerBatch);
        std::sort(scrips.begin(), scrips.end());
        const int clock = 9 * 3600 + 15 * 60 + b * kBatchMs / 1000;
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", clock / 3600, clock / 60 % 60, clock % 60);
        recording.text += "wait 20\nbatch\n";
        for (const int scrip : scrips) {
            volume[scrip] += 1 + static_cast<int>(random() % 50);
            const double price = 100 + static_cast<double>(random() % 2000) / 20;
            const platform::OwnedVariant values[] = {
                platform::OwnedVariant::ofInteger(5000),        platform::OwnedVariant::ofText(time),
                platform::OwnedVariant::ofInteger(volume[scrip]), platform::OwnedVariant::ofDouble(price - 0.05),
                platform::OwnedVariant::ofDouble(price + 0.05), platform::OwnedVariant::ofInteger(10),
                platform::OwnedVariant::ofInteger(20),          platform::OwnedVariant::ofDouble(price)};
            for (int field = 0; field < 8; ++field) {
                recording.text += "topic S" + std::to_string(scrip) + "-EQ|" + kFields[field] + "|";
                replay::appendValue(recording.text, values[field].get());
                recording.text += '\n';
            }
            recording.values += 8;
            ++recording.trades;
        }
        recording.text += "end\n";
    }
    return recording;
}

// The recording read from its file and parsed.
double floorSeconds(const std::string& path) {
    const auto start = Clock::now();
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto parsed = servers::parseReplayScript(text);
    if (!std::holds_alternative<servers::ReplayScript>(parsed)) std::abort();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool everythingWritten(Worker& worker) {
    platform::LockGuard lock(worker.bars.barLock);
    for (int scrip = 0; scrip < kScrips; ++scrip) {
        if (!worker.bars.unwrittenBars.of(scrip).empty() || worker.bars.currentBars[scrip].pending == 1 ||
            worker.bars.previousBars[scrip].pending == 1) {
            return false;
        }
    }
    return true;
}

struct Played {
    double folded = 0;  // first value to the last one folded
    double written = 0;  // first value to the last tick written
    std::uint64_t ticks = 0;
};

Played play(const BenchFolder& folder, const Recording& recording) {
    auto worker = folder.makeWorker();
    RTDClient& client = worker->updateLoop.rtdClient();
    client.connect(servers::kReplayProgId);
    client.startServer();
    Feeder feederParts = testing::feederOf(*worker);
    std::thread feeder([&] { FeederThread(feederParts, nullptr); });
    subscribeScrips(worker->settings, [&](std::int32_t id, const std::string& name, const std::string& field) {
        client.connectTopic(id, name, field);
    });
    const auto stop = platform::Event::create(platform::Event::Reset::Manual, false);
    std::thread loop([&] { worker->updateLoop.run(stop); });

    // A run that stalls ends after a minute, its ticks short.
    const auto giveUp = Clock::now() + std::chrono::minutes(1);
    const auto waitFor = [&](auto done) {
        while (!done() && Clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    const auto& received = worker->activity.valuesReceived;
    waitFor([&] { return received.load() > 0; });
    const auto start = Clock::now();
    waitFor([&] { return received.load() >= recording.values; });
    Played played;
    played.folded = std::chrono::duration<double>(Clock::now() - start).count();
    waitFor([&] { return everythingWritten(*worker); });
    played.written = std::chrono::duration<double>(Clock::now() - start).count();
    played.ticks = worker->activity.ticksCommitted.load();

    worker->stopEvent.set();
    feeder.join();
    stop.set();
    loop.join();
    return played;
}

int run(int seconds) {
    std::optional<QuietConsole> quiet;
    if (!std::getenv("BENCH_VERBOSE")) quiet.emplace();
    servers::registerShippedServers();
    testing::registerInstantBroker();
    BenchFolder folder(kScrips, "RefreshPeriod=50\nBarPeriod=0\n");
    const Recording recording = generate(seconds);
    const std::string path = folder.file("replay.txt");
    std::ofstream(path, std::ios::binary) << recording.text;
    setenv("TICKORA_REPLAY", path.c_str(), 1);

    const double floor = floorSeconds(path);
    const Played played = play(folder, recording);
    const double rate = static_cast<double>(recording.values) / played.written;
    const double playedSeconds = played.written;
    std::printf("recording: %d s of %d scrips at %d trades/s, %" PRIu64 " values, %.1f MB\n", seconds, kScrips,
                kTradesPerSecond, recording.values, static_cast<double>(recording.text.size()) / 1e6);
    std::printf("reading the recording alone (read and parsed, as the server loads it before playing): %.3f s, "
                "%.2f million values/s; parsed, %zu bytes a value\n",
                floor, static_cast<double>(recording.values) / floor / 1e6, sizeof(servers::ReplayItem));
    std::printf("played at pace 0: folded in %.3f s, written in %.3f s: %.2f million values/s, %.2fx the time "
                "of reading it\n",
                played.folded, playedSeconds, rate / 1e6, playedSeconds / floor);
    std::printf("ticks: %" PRIu64 " of %" PRIu64 " trades\n", played.ticks, recording.trades);
    std::printf("a heavy day (5,000 trades/s for 6 hours) at these rates: played in %.0f s (target 180 s), "
                "%.0f s with the reading\n",
                kHeavyDayValues / rate, kHeavyDayValues / rate * (1 + floor / playedSeconds));
    return played.ticks == recording.trades ? 0 : 1;
}

}  // namespace
}  // namespace tickora::bench

// The recording's length in seconds may be given (60 when not).
int main(int argc, char** argv) { return tickora::bench::run(argc > 1 ? std::atoi(argv[1]) : 60); }
