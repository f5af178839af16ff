// One feeder cycle for 100, 1,000 and 10,000 scrips, every record pending,
// tick mode, with and without archives, and for 1,000 scrips with ten
// unwritten ticks each, each cycle paired in the same run with the I/O
// floor of the same bytes: the quotes file and the last prices written with
// one open, one write and one close each, each scrip's archive lines with
// one write to its file kept open, and one import of an automation object
// that answers at once, called directly.

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "charting/broker_app.h"
#include "feeder/csv_output.h"
#include "feeder/feeder_thread.h"
#include "feeder/last_prices.h"
#include "tests/support/instant_broker.h"
#include "tests/support/worker_feeder.h"

namespace tickora::bench {
namespace {

using Clock = std::chrono::steady_clock;

int scripsOf(const Worker& worker) { return worker.settings.scripCount; }

// Ten records per scrip: eight waiting behind the previous and the current one.
constexpr int kBacklogTicks = 10;

// A cycle's records; the two variants alternate, so that every cycle moves
// the prices (and so the last prices) as a feed under load does.
QuoteBar tick(int scrip, int number, int variant) {
    QuoteBar bar;
    bar.time = "10:15:23.47";
    bar.time[7] = static_cast<char>('0' + number % 10);
    bar.date = "20261224";
    bar.open = bar.high = bar.low = bar.ltp = 1234.55 + scrip + number * 0.05 + variant * 0.1;
    bar.volume = 75;
    bar.oi = 120000;
    bar.bid = bar.ltp - 0.05;
    bar.ask = bar.ltp + 0.05;
    bar.bidQty = 100;
    bar.askQty = 150;
    bar.pending = 1;
    return bar;
}

// Every scrip's current record pending, and with `ticks` > 1 the previous
// one and ticks - 2 records waiting behind it.
void markAllPending(Worker& worker, int ticks, int variant) {
    platform::LockGuard lock(worker.bars.barLock);
    for (int i = 0; i < scripsOf(worker); ++i) {
        const auto index = static_cast<std::size_t>(i);
        for (int t = 0; t + 2 < ticks; ++t) worker.bars.unwrittenBars.keep(index, tick(i, t, variant));
        if (ticks > 1) worker.bars.previousBars[i] = tick(i, ticks - 2, variant);
        worker.bars.currentBars[i] = tick(i, ticks - 1, variant);
    }
}

// The bytes one cycle writes: the quotes lines, the last prices and each
// scrip's archive lines.
struct CycleBytes {
    std::string quotes, lastPrices;
    std::vector<std::string> archives;
};

CycleBytes cycleBytes(const Worker& worker, int ticks, int variant) {
    CycleBytes bytes;
    for (int i = 0; i < scripsOf(worker); ++i) {
        const std::string& ticker = worker.settings.scrips[i].ticker;
        std::string& archive = bytes.archives.emplace_back();
        for (int t = 0; t < ticks; ++t) appendCsvLines(archive, ticker, tick(i, t, variant).date, tick(i, t, variant));
        bytes.quotes += archive;
        appendLastPriceLine(bytes.lastPrices, ticker, tick(i, ticks - 1, variant));
    }
    return bytes;
}

// The least a cycle can do for its bytes, in files of its own.
class IoFloor {
public:
    IoFloor(const BenchFolder& folder, const Worker& worker, bool archives)
        : quotesPath_(folder.outputFolder() + "floor-quotes.csv"),
          pricesPath_(folder.outputFolder() + "floor-prices.csv"),
          app_("rtd.format", "", quotesPath_) {
        if (!archives) return;
        for (int i = 0; i < scripsOf(worker); ++i) {
            archives_.push_back(std::fopen((folder.outputFolder() + "F" + std::to_string(i) + ".csv").c_str(), "a"));
        }
    }
    ~IoFloor() {
        for (std::FILE* file : archives_) {
            if (file) std::fclose(file);
        }
    }
    IoFloor(const IoFloor&) = delete;
    IoFloor& operator=(const IoFloor&) = delete;

    bool ready() const {
        for (std::FILE* file : archives_) {
            if (!file) return false;
        }
        return true;
    }
    void write(const CycleBytes& bytes) {
        writeWhole(quotesPath_, bytes.quotes);
        for (std::size_t i = 0; i < archives_.size(); ++i) {
            std::fwrite(bytes.archives[i].data(), 1, bytes.archives[i].size(), archives_[i]);
            std::fflush(archives_[i]);
        }
        writeWhole(pricesPath_, bytes.lastPrices);
        app_.importQuotes();
    }

private:
    static void writeWhole(const std::string& path, const std::string& bytes) {
        std::FILE* file = std::fopen(path.c_str(), "w");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    const std::string quotesPath_, pricesPath_;
    BrokerApp app_;
    std::vector<std::FILE*> archives_;
};

// Arguments: scrips, 1 for archives, records per scrip. The time is the
// cycle's; "floor_us" the floor's, and "ratio" the one over the other, both
// summed over the same iterations.
void feederCycle(benchmark::State& state) {
    QuietConsole quiet;
    testing::registerInstantBroker();
    const int scrips = static_cast<int>(state.range(0));
    const bool archives = state.range(1) != 0;
    const int ticks = static_cast<int>(state.range(2));
    // The cycle's archives and the floor's are open at once.
    if (archives && !raiseOpenFileLimit(2 * static_cast<std::size_t>(scrips) + 256)) {
        state.SkipWithError("too few open files allowed for two sets of archives");
        return;
    }
    BenchFolder folder(scrips, archives ? "Archive=true\n" : "");
    auto worker = folder.makeWorker();
    const CycleBytes bytes[] = {cycleBytes(*worker, ticks, 0), cycleBytes(*worker, ticks, 1)};
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    IoFloor floor(folder, *worker, archives);
    if (!floor.ready()) state.SkipWithError("the floor's archives did not open");
    Clock::duration cycles{}, floors{};
    int variant = 0;
    for (auto _ : state) {
        variant = 1 - variant;
        markAllPending(*worker, ticks, variant);
        const auto start = Clock::now();
        feeder.runCycle();
        const auto cycleEnd = Clock::now();
        floor.write(bytes[variant]);
        const auto floorEnd = Clock::now();
        cycles += cycleEnd - start;
        floors += floorEnd - cycleEnd;
        state.SetIterationTime(std::chrono::duration<double>(cycleEnd - start).count());
    }
    feeder.stop();
    const auto iterations = static_cast<double>(state.iterations());
    if (iterations > 0) {
        state.counters["floor_us"] = std::chrono::duration<double, std::micro>(floors).count() / iterations;
        state.counters["ratio"] = std::chrono::duration<double>(cycles) / std::chrono::duration<double>(floors);
    }
    state.SetLabel(std::string(archives ? "archives" : "no archives") +
                   (ticks > 1 ? ", " + std::to_string(ticks) + " records per scrip" : ""));
}

BENCHMARK(feederCycle)
    ->Args({100, 0, 1})
    ->Args({1000, 0, 1})
    ->Args({10000, 0, 1})
    ->Args({100, 1, 1})
    ->Args({1000, 1, 1})
    ->Args({5000, 1, 1})
    ->Args({10000, 1, 1})
    ->Args({1000, 0, kBacklogTicks})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tickora::bench
