// A recorded day played at `pace 0`: a generated recording of 1,000 scrips
// at 5,000 trades a second (a batch of 100 trades every 20 ms, each trade
// the scrip's eight values, in the recorder's form; the length, the scrips
// and the rate may be given) played by the replay server through the real
// RTD client, update loop and feeder thread in tick mode, with archives,
// and an automation object that answers the imports at once. Timed from
// the first value folded to the moment no record waits for the feeder.
// Measured in the same run: reading the recording alone (the file read and
// its lines parsed a piece at a time, as the server does on its own thread
// while it plays), and the process's resident memory while it plays,
// sampled every 20 ms. Counted after the run, from the archives (which take
// the lines of the quotes file): the tick records written and their
// distinct labels, each against the recording's trades. Every trade must
// be a record of its own, under a label of its own.

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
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

constexpr int kBatchMs = 20;
constexpr double kHeavyDayValues = 5000.0 * 8 * 6 * 3600;

// The recording's size.
struct Size {
    int seconds = 60;
    int scrips = 1000;
    int tradesPerSecond = 5000;
    int tradesPerBatch() const { return tradesPerSecond * kBatchMs / 1000; }
};

struct Recording {
    std::uint64_t bytes = 0;
    std::uint64_t values = 0;
    std::uint64_t trades = 0;
};

// The scrips of a batch are distinct, as in a refresh, and in ascending
// order, as the recorder writes them. Written to the file as it is made, a
// second at a time, so that a long one never lies in memory whole.
Recording generate(const Size& size, const std::string& path) {
    // BenchFolder's field texts, in the order of their topic ids.
    static constexpr const char* kFields[] = {"OI", "LTT", "VTT", "BID", "ASK", "BQ", "AQ", "LTP"};
    Recording recording;
    std::ofstream file(path, std::ios::binary);
    std::string text = "pace 0\n# Tickora recording from 2026-12-22 09:15:00\n";
    std::mt19937 random(7);
    std::vector<int> volume(static_cast<std::size_t>(size.scrips), 1000);
    std::vector<int> order(static_cast<std::size_t>(size.scrips));
    for (int i = 0; i < size.scrips; ++i) order[i] = i;
    const int batches = size.seconds * 1000 / kBatchMs;
    for (int b = 0; b < batches; ++b) {
        std::shuffle(order.begin(), order.end(), random);
        std::vector<int> scrips(order.begin(), order.begin() + size.tradesPerBatch());
        std::sort(scrips.begin(), scrips.end());
        const int clock = 9 * 3600 + 15 * 60 + b * kBatchMs / 1000;
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", clock / 3600, clock / 60 % 60, clock % 60);
        text += "wait 20\nbatch\n";
        for (const int scrip : scrips) {
            volume[scrip] += 1 + static_cast<int>(random() % 50);
            const double price = 100 + static_cast<double>(random() % 2000) / 20;
            const platform::OwnedVariant values[] = {platform::OwnedVariant::ofInteger(5000),
                                                     platform::OwnedVariant::ofText(time),
                                                     platform::OwnedVariant::ofInteger(volume[scrip]),
                                                     platform::OwnedVariant::ofDouble(price - 0.05),
                                                     platform::OwnedVariant::ofDouble(price + 0.05),
                                                     platform::OwnedVariant::ofInteger(10),
                                                     platform::OwnedVariant::ofInteger(20),
                                                     platform::OwnedVariant::ofDouble(price)};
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
    for (int scrip = 0; scrip < worker.settings.scripCount; ++scrip) {
        if (!worker.bars.unwrittenBars.of(scrip).empty() || worker.bars.currentBars[scrip].pending == 1 ||
            worker.bars.previousBars[scrip].pending == 1) {
            return false;
        }
    }
    return true;
}

// What the archives hold: each scrip's record lines, and their labels.
struct Archived {
    std::uint64_t records = 0;
    std::uint64_t labels = 0;  // distinct within each scrip, summed
    std::uint64_t notRising = 0;  // records whose label is not after the one before
};

// The date and time fields of a line: "ticker,date,time,...".
std::string_view labelOf(std::string_view line) {
    const std::size_t date = line.find(',') + 1;
    const std::size_t end = line.find(',', line.find(',', date) + 1);
    return line.substr(date, end - date);
}

// A record's line starts with its ticker; its depth line with the ticker
// and "e".
Archived countArchives(const Settings& settings) {
    Archived archived;
    std::vector<std::string> labels;
    for (const ScripInfo& scrip : settings.scrips) {
        std::ifstream archive(scrip.archivePath);
        const std::string start = scrip.ticker + ",";
        labels.clear();
        for (std::string line; std::getline(archive, line);) {
            if (!line.starts_with(start)) continue;
            const std::string_view label = labelOf(line);
            if (!labels.empty() && label <= labels.back()) ++archived.notRising;
            labels.emplace_back(label);
        }
        archived.records += labels.size();
        std::sort(labels.begin(), labels.end());
        archived.labels += static_cast<std::uint64_t>(std::unique(labels.begin(), labels.end()) - labels.begin());
    }
    return archived;
}

struct Played {
    double folded = 0;  // first value to the last one folded
    double written = 0;  // first value to no record waiting
    std::uint64_t ticks = 0;  // committed by the fold
    Archived archived;
    std::uint64_t residentBefore = 0;  // once the topics are connected
    std::uint64_t residentMost = 0;  // while it plays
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
    played.archived = countArchives(worker->settings);
    return played;
}

double percentOf(std::uint64_t part, std::uint64_t whole) {
    return whole == 0 ? 0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

int run(const Size& size) {
    std::optional<QuietConsole> quiet;
    if (!std::getenv("BENCH_VERBOSE")) quiet.emplace();
    servers::registerShippedServers();
    testing::registerInstantBroker();
    if (!raiseOpenFileLimit(static_cast<std::size_t>(size.scrips) + 256)) {
        std::fprintf(stderr, "too few open files allowed for %d archives\n", size.scrips);
        return 1;
    }
    BenchFolder folder(size.scrips, "RefreshPeriod=50\nBarPeriod=0\nArchive=true\n");
    const std::string path = folder.file("replay.txt");
    const auto generating = Clock::now();
    const Recording recording = generate(size, path);
    const double generated = std::chrono::duration<double>(Clock::now() - generating).count();
    setenv("TICKORA_REPLAY", path.c_str(), 1);

    const double floor = floorSeconds(path);
    const Played played = play(folder, recording);
    const double rate = static_cast<double>(recording.values) / played.written;
    std::printf("recording: %d s of %d scrips at %d trades/s, %" PRIu64 " values, %.1f MB (made in %.1f s)\n",
                size.seconds, size.scrips, size.tradesPerSecond, recording.values,
                static_cast<double>(recording.bytes) / 1e6, generated);
    std::printf(
        "reading the recording alone (read and parsed a piece at a time, as the server reads it while it "
        "plays): %.3f s, %.2f million values/s, %.0f ns a value\n",
        floor, static_cast<double>(recording.values) / floor / 1e6,
        floor * 1e9 / static_cast<double>(recording.values));
    std::printf(
        "played at pace 0: folded in %.3f s, written in %.3f s: %.2f million values/s; the reading alone "
        "takes %.2fx the time of the play\n",
        played.folded, played.written, rate / 1e6, floor / played.written);
    std::printf("resident memory: %.1f MB once connected, at most %.1f MB while playing (the recording: %.1f MB)\n",
                static_cast<double>(played.residentBefore) / 1e6, static_cast<double>(played.residentMost) / 1e6,
                static_cast<double>(recording.bytes) / 1e6);
    const Archived& archived = played.archived;
    std::printf("ticks: %" PRIu64 " of %" PRIu64 " trades committed\n", played.ticks, recording.trades);
    std::printf("records written (the archives' lines): %" PRIu64 " of %" PRIu64 " trades (%.1f %%), under %" PRIu64
                " distinct labels (%.1f %%); %" PRIu64 " not after the record before\n",
                archived.records, recording.trades, percentOf(archived.records, recording.trades), archived.labels,
                percentOf(archived.labels, recording.trades), archived.notRising);
    std::printf("a heavy day (5,000 trades/s for 6 hours) at this rate: played in %.0f s (target 180 s)\n",
                kHeavyDayValues / rate);
    const bool whole = played.ticks == recording.trades && archived.records == recording.trades &&
                       archived.labels == recording.trades && archived.notRising == 0;
    return whole ? 0 : 1;
}

}  // namespace
}  // namespace tickora::bench

// Arguments, each optional: the recording's length in seconds (60), its
// scrips (1,000) and its trades a second (5,000: a multiple of 50, the
// trades of a 20 ms batch distinct scrips).
int main(int argc, char** argv) {
    tickora::bench::Size size;
    if (argc > 1) size.seconds = std::atoi(argv[1]);
    if (argc > 2) size.scrips = std::atoi(argv[2]);
    if (argc > 3) size.tradesPerSecond = std::atoi(argv[3]);
    if (size.seconds <= 0 || size.scrips <= 0 || size.tradesPerSecond % (1000 / tickora::bench::kBatchMs) != 0 ||
        size.tradesPerBatch() <= 0 || size.tradesPerBatch() > size.scrips) {
        std::fprintf(stderr,
                     "usage: replay_bench [seconds [scrips [trades per second]]]: the trades a multiple of "
                     "50, at most 50 times the scrips\n");
        return 2;
    }
    return tickora::bench::run(size);
}
