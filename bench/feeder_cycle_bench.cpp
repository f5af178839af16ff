// One feeder cycle for 100, 1,000 and 10,000 scrips, every record pending,
// tick mode, with and without archives, and for 1,000 scrips with ten
// unwritten ticks each, beside an I/O floor that writes the same bytes with
// one open, one write and one close per file.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "feeder/csv_output.h"
#include "feeder/feeder_thread.h"
#include "feeder/last_prices.h"
#include "tests/support/instant_broker.h"
#include "tests/support/worker_feeder.h"

namespace tickora::bench {
namespace {

int scripsOf(const Worker& worker) { return worker.settings.scripCount; }

// Ten records per scrip: eight waiting behind the previous and the current one.
constexpr int kBacklogTicks = 10;

QuoteBar tick(int scrip, int number) {
    QuoteBar bar;
    bar.time = "10:15:23.47";
    bar.time[7] = static_cast<char>('0' + number % 10);
    bar.date = "20261224";
    bar.open = bar.high = bar.low = bar.ltp = 1234.55 + scrip + number * 0.05;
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
void markAllPending(Worker& worker, int ticks = 1) {
    platform::LockGuard lock(worker.bars.barLock);
    for (int i = 0; i < scripsOf(worker); ++i) {
        for (int t = 0; t + 2 < ticks; ++t) worker.bars.unwrittenBars.keep(static_cast<std::size_t>(i), tick(i, t));
        if (ticks > 1) worker.bars.previousBars[i] = tick(i, ticks - 2);
        worker.bars.currentBars[i] = tick(i, ticks - 1);
    }
}

// The bytes one cycle writes: the quotes lines and the last prices.
std::pair<std::string, std::string> cycleBytes(Worker& worker, int ticks) {
    std::string quotes;
    std::string lastPrices;
    for (int i = 0; i < scripsOf(worker); ++i) {
        for (int t = 0; t < ticks; ++t) {
            appendCsvLines(quotes, worker.settings.scrips[i].ticker, tick(i, t).date, tick(i, t));
        }
        appendLastPriceLine(lastPrices, worker.settings.scrips[i].ticker, tick(i, ticks - 1));
    }
    return {quotes, lastPrices};
}

// Arguments: scrips, and 1 for archives.
void feederCycle(benchmark::State& state) {
    QuietConsole quiet;
    testing::registerInstantBroker();
    BenchFolder folder(static_cast<int>(state.range(0)), state.range(1) ? "Archive=true\n" : "");
    auto worker = folder.makeWorker();
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    for (auto _ : state) {
        state.PauseTiming();
        markAllPending(*worker);
        state.ResumeTiming();
        feeder.runCycle();
    }
    feeder.stop();
    state.SetLabel(state.range(1) ? "archives" : "no archives");
}

void feederCycleWithBacklog(benchmark::State& state) {
    QuietConsole quiet;
    testing::registerInstantBroker();
    BenchFolder folder(1000, "");
    auto worker = folder.makeWorker();
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    for (auto _ : state) {
        state.PauseTiming();
        markAllPending(*worker, kBacklogTicks);
        state.ResumeTiming();
        feeder.runCycle();
    }
    feeder.stop();
    state.SetLabel("10 unwritten ticks per scrip");
}

// The same bytes: the quotes file and the last-prices file, each written
// with one open, one write and one close. Arguments: scrips, and records
// per scrip.
void ioFloor(benchmark::State& state) {
    QuietConsole quiet;
    BenchFolder folder(static_cast<int>(state.range(0)), "");
    auto worker = folder.makeWorker();
    const auto [quotes, lastPrices] = cycleBytes(*worker, static_cast<int>(state.range(1)));
    const std::string quotesPath = folder.outputFolder() + "abquotes.csv";
    const std::string pricesPath = folder.outputFolder() + "last_prices.csv";
    for (auto _ : state) {
        for (const auto& [path, bytes] : {std::pair{&quotesPath, &quotes}, std::pair{&pricesPath, &lastPrices}}) {
            std::FILE* file = std::fopen(path->c_str(), "w");
            std::fwrite(bytes->data(), 1, bytes->size(), file);
            std::fclose(file);
        }
    }
    state.SetLabel(std::to_string(state.range(1)) + " records per scrip");
}

// The archives' share: each scrip's lines written to its file, which stays
// open, with one write each (as a cycle with archives adds to ioFloor/1).
void archiveFloor(benchmark::State& state) {
    QuietConsole quiet;
    BenchFolder folder(static_cast<int>(state.range(0)), "");
    auto worker = folder.makeWorker();
    std::vector<std::FILE*> files;
    std::vector<std::string> lines;
    for (int i = 0; i < scripsOf(*worker); ++i) {
        files.push_back(std::fopen((folder.outputFolder() + "T" + std::to_string(i) + ".csv").c_str(), "a"));
        lines.emplace_back();
        appendCsvLines(lines.back(), worker->settings.scrips[i].ticker, tick(i, 0).date, tick(i, 0));
    }
    for (auto _ : state) {
        for (int i = 0; i < scripsOf(*worker); ++i) {
            std::fwrite(lines[i].data(), 1, lines[i].size(), files[i]);
            std::fflush(files[i]);
        }
    }
    for (std::FILE* file : files) std::fclose(file);
}

// Archives beyond 1,000 scrips would need more open files than a process
// gets by default, for the floor as for the cycle.
BENCHMARK(feederCycle)
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(archiveFloor)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(feederCycleWithBacklog)->Unit(benchmark::kMicrosecond);
BENCHMARK(ioFloor)
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({1000, kBacklogTicks})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tickora::bench
