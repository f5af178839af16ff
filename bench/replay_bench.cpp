// A recorded day played at `pace 0`: a generated recording of 1,000 scrips
// at 5,000 trades a second (a batch of 100 trades every 20 ms, each trade
// the scrip's eight values, in the recorder's form) played by the replay
// server through the real RTD client, update loop and feeder thread in
// tick mode, with an automation object that answers the imports at once.
// Timed from the first value folded to the last tick written by the
// feeder. Measured in the same run: reading the recording alone (the file
// read and its lines parsed a piece at a time, as the server does on its
// own thread while it plays), and the process's resident memory while it
// plays, sampled every 20 ms. Every tick must reach the output.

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
    std::uint64_t bytes = 0;
    std::uint64_t values = 0;
    std::uint64_t trades = 0;
};

// The scrips of a batch are distinct, as in a refresh, and in ascending
// order, as the recorder writes them. Written to the file as it is made, a
// second at a time, so that a long one never lies in memory whole.
Recording generate(int seconds, const std::string& path) {
    // BenchFolder's field texts, in the order of their topic ids.
    static constexpr const char* kFields[] = {"OI", "LTT", "VTT", "BID", "ASK", "BQ", "AQ", "LTP"};
    Recording recording;
    std::ofstream file(path, std::ios::binary);
    std::string text = "pace 0\n# Tickora recording from 2026-12-22 09:15:00\n";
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
        text += "wait 20\nbatch\n";
        for (const int scrip : scrips) {
            volume[scrip] += 1 + static_cast<int>(random() % 50);
            const double price = 100 + static_cast<double>(random() % 2000) / 20;
            const platform::OwnedVariant values[] = {
                platform::OwnedVariant::ofInteger(5000),        platform::OwnedVariant::ofText(time),
                platform::OwnedVariant::ofInteger(volume[scrip]), platform::OwnedVariant::ofDouble(price - 0.05),
                platform::OwnedVariant::ofDouble(price + 0.05), platform::OwnedVariant::ofInteger(10),
                platform::OwnedVariant::ofInteger(20),          platform::OwnedVariant::ofDouble(price)};
            for (int field = 0; field < 8; ++field) {
                text += "topic S" + std::to_string(scrip) + "-EQ|" + kFields[field] + "|";
                replay::appendValue(text, values[field].get());
                text += '\n';
            }
            recording.values += 8;
            ++recording.trades;
        }
        text += "end\n";
        if (b % (1000 / kBatchMs) == 0 || b + 1 == batches) {
            file << text;
            recording.bytes += text.size();
            text.clear();
        }
    }
    if (!file.flush()) std::abort();
    return recording;
}

// The recording read from its file and parsed a piece at a time, as the
// server reads it while it plays.
double floorSeconds(const std::string& path) {
    const auto start = Clock::now();
    const auto reader = servers::ReplayScriptReader::ofFile(path);
    if (!reader) std::abort();
    do {
        reader->readAhead(servers::kReplayReadAhead);
    } while (reader->take());
    if (reader->error()) std::abort();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process's resident memory now, in bytes; 0 where it cannot be read.
std::uint64_t residentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    }
    return 0;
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
    std::uint64_t residentBefore = 0;  // once the topics are connected
    std::uint64_t residentMost = 0;    // while it plays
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

    Played played;
    played.residentBefore = residentBytes();
    // A run that stalls ends after ten minutes, its ticks short.
    const auto giveUp = Clock::now() + std::chrono::minutes(10);
    auto nextSample = Clock::now();
    const auto waitFor = [&](auto done) {
        while (!done() && Clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (Clock::now() < nextSample) continue;
            played.residentMost = std::max(played.residentMost, residentBytes());
            nextSample = Clock::now() + std::chrono::milliseconds(20);
        }
    };
    const auto& received = worker->activity.valuesReceived;
    waitFor([&] { return received.load() > 0; });
    const auto start = Clock::now();
    waitFor([&] { return received.load() >= recording.values; });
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
    const std::string path = folder.file("replay.txt");
    const auto generating = Clock::now();
    const Recording recording = generate(seconds, path);
    const double generated = std::chrono::duration<double>(Clock::now() - generating).count();
    setenv("TICKORA_REPLAY", path.c_str(), 1);

    const double floor = floorSeconds(path);
    const Played played = play(folder, recording);
    const double rate = static_cast<double>(recording.values) / played.written;
    std::printf("recording: %d s of %d scrips at %d trades/s, %" PRIu64 " values, %.1f MB (made in %.1f s)\n",
                seconds, kScrips, kTradesPerSecond, recording.values, static_cast<double>(recording.bytes) / 1e6,
                generated);
    std::printf("reading the recording alone (read and parsed a piece at a time, as the server reads it while it "
                "plays): %.3f s, %.2f million values/s, %.0f ns a value\n",
                floor, static_cast<double>(recording.values) / floor / 1e6,
                floor * 1e9 / static_cast<double>(recording.values));
    std::printf("played at pace 0: folded in %.3f s, written in %.3f s: %.2f million values/s; the reading alone "
                "takes %.2fx the time of the play\n",
                played.folded, played.written, rate / 1e6, floor / played.written);
    std::printf("resident memory: %.1f MB once connected, at most %.1f MB while playing (the recording: %.1f MB)\n",
                static_cast<double>(played.residentBefore) / 1e6, static_cast<double>(played.residentMost) / 1e6,
                static_cast<double>(recording.bytes) / 1e6);
    std::printf("ticks: %" PRIu64 " of %" PRIu64 " trades\n", played.ticks, recording.trades);
    std::printf("a heavy day (5,000 trades/s for 6 hours) at this rate: played in %.0f s (target 180 s)\n",
                kHeavyDayValues / rate);
    return played.ticks == recording.trades ? 0 : 1;
}

}  // namespace
}  // namespace tickora::bench

// The recording's length in seconds may be given (60 when not).
int main(int argc, char** argv) { return tickora::bench::run(argc > 1 ? std::atoi(argv[1]) : 60); }
