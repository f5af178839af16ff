// One feeder cycle for 100, 1,000 and 10,000 scrips of a market as a feed
// gives it (bench/market_day.h: tickers of every kind and length, prices
// of every size, quoted with depth, with a bid and ask only or not at all),
// tick mode, with and without archives: one to five ticks per scrip and
// cycle drawn from a fixed seed, or a set number each (one; ten, eight of
// them waiting behind the previous and the current record). Each cycle is
// paired in the same run with the I/O floor of the same bytes: the quotes
// file and the last prices written with one open, one write and one close
// each, each scrip's archive lines with one write to its file kept open,
// and one import of an automation object that answers at once, called
// directly.

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/market_day.h"
#include "charting/broker_app.h"
#include "feeder/csv_output.h"
#include "feeder/feeder_thread.h"
#include "feeder/last_prices.h"
#include "tests/support/instant_broker.h"
#include "tests/support/worker_feeder.h"

namespace tickora::bench {
namespace {

using Clock = std::chrono::steady_clock;
// A cycle's records, each scrip's at its index, oldest first.
using CycleRecords = std::vector<std::vector<QuoteBar>>;

int scripsOf(const Worker& worker) { return worker.settings.scripCount; }

// Ten records per scrip: eight waiting behind the previous and the current one.
constexpr int kBacklogTicks = 10;

// The cycle's records handed to the bars as the fold leaves them: the
// newest the current bar, the one before it the previous record and the
// rest waiting behind it.
std::size_t markPending(Worker& worker, const CycleRecords& records) {
    std::size_t count = 0;
    platform::LockGuard lock(worker.bars.barLock);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::vector<QuoteBar>& ticks = records[i];
        for (std::size_t t = 0; t + 2 < ticks.size(); ++t) worker.bars.unwrittenBars.keep(i, ticks[t]);
        if (ticks.size() > 1) worker.bars.previousBars[i] = ticks[ticks.size() - 2];
        worker.bars.currentBars[i] = ticks.back();
        count += ticks.size();
    }
    return count;
}

// The bytes one cycle writes: the quotes lines, the last prices and each
// scrip's archive lines.
struct CycleBytes {
    std::string quotes, lastPrices;
    std::vector<std::string> archives;
};

void makeCycleBytes(const Worker& worker, const CycleRecords& records, CycleBytes& bytes) {
    bytes.quotes.clear();
    bytes.lastPrices.clear();
    bytes.archives.resize(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string& ticker = worker.settings.scrips[i].ticker;
        std::string& archive = bytes.archives[i];
        archive.clear();
        for (const QuoteBar& tick : records[i]) appendCsvLines(archive, ticker, tick.date, tick);
        bytes.quotes += archive;
        appendLastPriceLine(bytes.lastPrices, ticker, records[i].back());
    }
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

// Arguments: scrips, 1 for archives, ticks per scrip and cycle (0: one to
// MarketDay::kMostTicksDrawn drawn for each). The time is the cycle's;
// "records" a cycle's mean, "records_per_s" and "ns_per_record" the
// cycle's rate; "floor_us" the floor's mean, and "ratio" the cycle's time
// over the floor's, both summed over the same iterations. Each cycle's
// records are made and handed to the bars untimed.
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
    MarketDay market(scrips);
    BenchFolder folder(market.tickers(), archives ? "Archive=true\n" : "");
    auto worker = folder.makeWorker();
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    IoFloor floor(folder, *worker, archives);
    if (!floor.ready()) state.SkipWithError("the floor's archives did not open");
    CycleRecords records;
    CycleBytes bytes;
    Clock::duration cycles{}, floors{};
    double recordsWritten = 0;
    for (auto _ : state) {
        market.nextCycle(ticks, records);
        makeCycleBytes(*worker, records, bytes);
        recordsWritten += static_cast<double>(markPending(*worker, records));
        const auto start = Clock::now();
        feeder.runCycle();
        const auto cycleEnd = Clock::now();
        floor.write(bytes);
        const auto floorEnd = Clock::now();
        cycles += cycleEnd - start;
        floors += floorEnd - cycleEnd;
        state.SetIterationTime(std::chrono::duration<double>(cycleEnd - start).count());
    }
    feeder.stop();
    const auto iterations = static_cast<double>(state.iterations());
    if (iterations > 0) {
        const double cycleSeconds = std::chrono::duration<double>(cycles).count();
        state.counters["records"] = recordsWritten / iterations;
        state.counters["records_per_s"] = recordsWritten / cycleSeconds;
        state.counters["ns_per_record"] = cycleSeconds * 1e9 / recordsWritten;
        state.counters["floor_us"] = std::chrono::duration<double, std::micro>(floors).count() / iterations;
        state.counters["ratio"] = std::chrono::duration<double>(cycles) / std::chrono::duration<double>(floors);
    }
    const std::string perScrip = ticks == 0 ? "1-" + std::to_string(MarketDay::kMostTicksDrawn) : std::to_string(ticks);
    state.SetLabel(std::string(archives ? "archives" : "no archives") + ", " + perScrip +
                   (ticks == 1 ? " record" : " records") + " per scrip");
}

BENCHMARK(feederCycle)
    ->Args({100, 0, 0})
    ->Args({1000, 0, 0})
    ->Args({10000, 0, 0})
    ->Args({100, 1, 0})
    ->Args({1000, 1, 0})
    ->Args({5000, 1, 0})
    ->Args({10000, 1, 0})
    ->Args({1000, 0, 1})
    ->Args({1000, 0, kBacklogTicks})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tickora::bench
