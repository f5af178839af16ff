// The tick store: one cycle's records into the store at 100, 1,000 and
// 10,000 scrips, beside SQLite's own floor for the same rows (a bare
// prepared insert loop in one transaction, same table, same pragmas); the
// feeder cycle with the store and without; the store's size per million
// ticks; the query of one scrip's day among 10,000 scrips' minutes; and
// the busiest feed into an empty store and one of 10 million ticks: the
// store writer beside SQLite's floor and the disk's own sequential write.

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_support.h"
#include "feeder/feeder_thread.h"
#include "feeder/store_sink.h"
#include "store/store_writer.h"
#include "store/tick_store.h"
#include "tests/support/instant_broker.h"
#include "tests/support/worker_feeder.h"

namespace tickora::bench {
namespace {

constexpr std::int64_t kDay = 1798070400000;  // 2026-12-24 00:00
constexpr std::int64_t kOpen = kDay + (9 * 3600 + 15 * 60) * 1000LL;

store::StoreRun runOf(const std::string& path, int scrips, std::int32_t period = 0) {
    store::StoreRun run;
    run.path = path;
    run.period = period;
    for (int i = 0; i < scrips; ++i) {
        ScripInfo scrip;
        // Appended: g++ 12 warns wrongly of an overlapping copy in the
        // `"T" + std::to_string(i)` form when optimising (-Wrestrict).
        scrip.ticker = std::string("T").append(std::to_string(i));
        scrip.topicName = std::string("S").append(std::to_string(i));
        run.scrips.push_back(scrip);
    }
    return run;
}

store::StoredCycle cycleOf(int scrips, std::int64_t time) {
    store::StoredCycle cycle;
    for (int i = 0; i < scrips; ++i) {
        const double price = 1234.55 + i + static_cast<double>(time % 100) * 0.05;
        cycle.push_back(
            {i, time, price, price, price, price, 75, 1000 + time, 120000, price - 0.05, price + 0.05, 100, 150});
    }
    return cycle;
}

class FreshStore {
public:
    FreshStore()
        : folder_(std::filesystem::temp_directory_path() / ("tickora-store-bench-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    ~FreshStore() { std::filesystem::remove_all(folder_); }
    std::string path() const { return (folder_ / "ticks.db").string(); }
    std::uintmax_t bytes() const {
        std::uintmax_t total = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) total += entry.file_size();
        return total;
    }

private:
    std::filesystem::path folder_;
};

// The store's cycle: one transaction of every scrip's tick.
void storeCycle(benchmark::State& state) {
    const int scrips = static_cast<int>(state.range(0));
    FreshStore fresh;
    store::TickStore tickStore(runOf(fresh.path(), scrips), std::nullopt);
    std::int64_t time = kOpen;
    for (auto _ : state) {
        state.PauseTiming();
        const store::StoredCycle cycle = cycleOf(scrips, time += 10);
        state.ResumeTiming();
        tickStore.writeCycle(cycle);
    }
    state.SetItemsProcessed(state.iterations() * scrips);
}

// SQLite's floor: the same rows into the same table, a bare prepared
// INSERT bound and stepped in one transaction, through SQLite's C API.
// SQLite's floor for the store's rows: the same rows by a bare prepared
// insert, one transaction a cycle.
constexpr const char* kFloorInsert =
    "INSERT INTO records (scrip_id, time, period, open, high, low, close, volume, day_volume, oi, bid, ask, bid_qty, "
    "ask_qty) VALUES (?1, ?2, 0, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";

// False when a row was not taken.
bool insertFloorCycle(sqlite3* db, sqlite3_stmt* insert, const store::StoredCycle& cycle) {
    bool taken = true;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const store::StoredRecord& r : cycle) {
        sqlite3_bind_int64(insert, 1, r.scrip + 1);
        sqlite3_bind_int64(insert, 2, r.time);
        sqlite3_bind_double(insert, 3, r.open);
        sqlite3_bind_double(insert, 4, r.high);
        sqlite3_bind_double(insert, 5, r.low);
        sqlite3_bind_double(insert, 6, r.close);
        sqlite3_bind_int64(insert, 7, r.volume);
        sqlite3_bind_int64(insert, 8, r.dayVolume);
        sqlite3_bind_int64(insert, 9, r.oi);
        sqlite3_bind_double(insert, 10, r.bid);
        sqlite3_bind_double(insert, 11, r.ask);
        sqlite3_bind_int64(insert, 12, r.bidQty);
        sqlite3_bind_int64(insert, 13, r.askQty);
        taken = sqlite3_step(insert) == SQLITE_DONE && taken;
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return taken;
}

void insertFloor(benchmark::State& state) {
    const int scrips = static_cast<int>(state.range(0));
    FreshStore fresh;
    { store::TickStore laidOut(runOf(fresh.path(), scrips), std::nullopt); }
    sqlite3* db = nullptr;
    sqlite3_open(fresh.path().c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, kFloorInsert, -1, &insert, nullptr);
    std::int64_t time = kOpen;
    for (auto _ : state) {
        state.PauseTiming();
        const store::StoredCycle cycle = cycleOf(scrips, time += 10);
        state.ResumeTiming();
        insertFloorCycle(db, insert, cycle);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * scrips);
}

// The busiest feed: 10,000 scrips, 100,000 trades a second in 50 ms
// cycles of 5,000 ticks, each trade on a scrip drawn at random, its time a
// hundredth later than the scrip's last at least.
constexpr int kBusyScrips = 10000;
constexpr int kBusyCycle = 5000;

class BusyFeed {
public:
    store::StoredCycle next() {
        time_ += 50;
        store::StoredCycle cycle;
        cycle.reserve(kBusyCycle);
        for (int i = 0; i < kBusyCycle; ++i) {
            const auto scrip = static_cast<std::int32_t>(random_() % kBusyScrips);
            std::int64_t& last = last_[static_cast<std::size_t>(scrip)];
            last = std::max(time_ + i / 100, last + 10);
            const double price = 1234.55 + scrip + static_cast<double>(last % 100) * 0.05;
            cycle.push_back({scrip, last, price, price, price, price, 75, 1000 + last, 120000, price - 0.05,
                             price + 0.05, 100, 150});
        }
        return cycle;
    }

private:
    std::mt19937 random_{7};
    std::int64_t time_ = kOpen;
    std::vector<std::int64_t> last_ = std::vector<std::int64_t>(kBusyScrips, 0);
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::int64_t storeBytes(const std::string& path) {
    store::Database db(path);
    return db.queryInteger("PRAGMA page_count") * db.queryInteger("PRAGMA page_size");
}

// The busiest feed's next million ticks into a store that holds
// state.range(0) million already, three ways on stores of the same size
// (one file, copied): the product's store writer (StoreWriter, the cycles
// handed over as fast as it takes them: it writes those that wait in one
// transaction); SQLite's floor (a bare prepared INSERT, one transaction a
// cycle, same table, index and pragmas); and the disk's own limit (the
// bytes the store grew by, written with write() and fsync() once a cycle
// to a file in the same folder).
void busyFeedAsTheStoreGrows(benchmark::State& state) {
    QuietConsole quiet;
    constexpr int kCycles = 200;  // a million ticks
    constexpr int kHanded = 90;  // cycles handed over at a time: within the store's queue
    const std::int64_t held = state.range(0) * 1000000;
    FreshStore fresh;
    const std::string floorPath = fresh.path() + ".floor";
    BusyFeed feed;
    {
        store::TickStore tickStore(runOf(fresh.path(), kBusyScrips), std::nullopt);
        for (std::int64_t rows = 0; rows < held; rows += 20 * kBusyCycle) {
            std::vector<store::StoredCycle> second;
            for (int i = 0; i < 20; ++i) second.push_back(feed.next());
            tickStore.writeCycles(second);
        }
    }
    {
        store::Database db(fresh.path());
        db.execute("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    std::filesystem::copy_file(fresh.path(), floorPath);
    std::vector<store::StoredCycle> cycles;
    for (int i = 0; i < kCycles; ++i) cycles.push_back(feed.next());
    const double rows = static_cast<double>(kCycles) * kBusyCycle;
    for (auto _ : state) {
        const std::int64_t before = storeBytes(fresh.path());
        auto start = std::chrono::steady_clock::now();
        {
            store::StoreWriter writer(runOf(fresh.path(), kBusyScrips));
            writer.flush(std::chrono::minutes(5));
            start = std::chrono::steady_clock::now();
            for (int i = 0; i < kCycles; ++i) {
                writer.write(store::StoredCycle(cycles[static_cast<std::size_t>(i)]));
                if (i % kHanded == kHanded - 1) writer.flush(std::chrono::minutes(5));
            }
            if (!writer.flush(std::chrono::minutes(5))) state.SkipWithError("the store did not take every cycle");
        }
        const double product = secondsSince(start);
        const std::int64_t grown = storeBytes(fresh.path()) - before;

        sqlite3* db = nullptr;
        sqlite3_open(floorPath.c_str(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA cache_size = -262144; "
                     "PRAGMA wal_autocheckpoint = 20000",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, kFloorInsert, -1, &insert, nullptr);
        start = std::chrono::steady_clock::now();
        for (const store::StoredCycle& cycle : cycles) {
            if (!insertFloorCycle(db, insert, cycle)) state.SkipWithError(sqlite3_errmsg(db));
        }
        const double floor = secondsSince(start);
        sqlite3_finalize(insert);
        sqlite3_close(db);

        const std::string diskPath = fresh.path() + ".disk";
        const int file = ::open(diskPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::vector<char> bytes(static_cast<std::size_t>(std::max<std::int64_t>(grown, 0) / kCycles + 1), 'x');
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCycles; ++i) {
            if (::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(file) != 0) {
                state.SkipWithError("the disk's write failed");
            }
        }
        const double disk = secondsSince(start);
        ::close(file);
        std::filesystem::remove(diskPath);

        state.counters["product_ms_per_1000"] = product * 1e6 / rows;
        state.counters["product_rows_per_s"] = rows / product;
        state.counters["floor_ms_per_1000"] = floor * 1e6 / rows;
        state.counters["floor_rows_per_s"] = rows / floor;
        state.counters["disk_ms_per_1000"] = disk * 1e6 / rows;
        state.counters["disk_rows_per_s"] = rows / disk;
        state.counters["bytes_per_row"] = static_cast<double>(grown) / rows;
    }
}

void markAllPending(Worker& worker, int number) {
    platform::LockGuard lock(worker.bars.barLock);
    for (int i = 0; i < worker.settings.scripCount; ++i) {
        QuoteBar& bar = worker.bars.currentBars[i];
        bar.time = "10:15:23.00";
        bar.time[6] = static_cast<char>('0' + number / 100 % 6);
        bar.time[9] = static_cast<char>('0' + number / 10 % 10);
        bar.time[10] = static_cast<char>('0' + number % 10);
        bar.date = "20261224";
        bar.open = bar.high = bar.low = bar.ltp = 1234.55 + i + number * 0.05;
        bar.volume = 75;
        bar.bid = bar.ltp - 0.05;
        bar.ask = bar.ltp + 0.05;
        bar.bidQty = 100;
        bar.askQty = 150;
        bar.pending = 1;
    }
}

// The feeder cycle of the files-only output: without the store (0), with
// it (1: the feeder thread's cycle, the store's commit awaited outside the
// timing), and with it until the store has committed the cycle (2).
void feederCycle(benchmark::State& state) {
    QuietConsole quiet;
    testing::registerInstantBroker();
    const bool withStore = state.range(1) != 0;
    const bool untilCommitted = state.range(1) == 2;
    BenchFolder folder(static_cast<int>(state.range(0)),
                       withStore ? "Client=Files\nStore=ticks.db\n" : "Client=Files\n");
    auto worker = folder.makeWorker();
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    auto* storeSink = withStore ? dynamic_cast<StoreSink*>(feeder.sinks().back().get()) : nullptr;
    int number = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (storeSink && !untilCommitted) storeSink->flush(std::chrono::seconds(30));
        markAllPending(*worker, ++number);
        state.ResumeTiming();
        feeder.runCycle();
        if (untilCommitted) storeSink->flush(std::chrono::seconds(30));
    }
    feeder.stop();
    state.SetLabel(!withStore ? "without the store" : untilCommitted ? "until the store committed" : "with the store");
}

// A million ticks, 1,000 scrips in 1,000 cycles: the store's bytes on disk.
void sizePerMillionTicks(benchmark::State& state) {
    for (auto _ : state) {
        FreshStore fresh;
        {
            store::TickStore tickStore(runOf(fresh.path(), 1000), std::nullopt);
            for (int cycle = 0; cycle < 1000; ++cycle) tickStore.writeCycle(cycleOf(1000, kOpen + cycle * 10));
        }
        state.counters["MB"] = static_cast<double>(fresh.bytes()) / 1e6;
    }
}

// One scrip's day of 1-minute bars among 10,000 scrips' (375 minutes of
// 09:15 to 15:30): 3.75 million rows, the query by scrip and time range.
void oneScripDay(benchmark::State& state) {
    constexpr int kScrips = 10000;
    constexpr int kMinutes = 375;
    FreshStore fresh;
    {
        store::TickStore tickStore(runOf(fresh.path(), kScrips, 60000), std::nullopt);
        for (int minute = 0; minute < kMinutes; ++minute)
            tickStore.writeCycle(cycleOf(kScrips, kOpen + minute * 60000LL));
    }
    store::Database db(fresh.path());
    store::Statement query = db.prepare(
        "SELECT time, open, high, low, close, volume FROM records WHERE scrip_id = (SELECT id FROM scrips WHERE "
        "ticker = ?1) AND period = 60000 AND time >= ?2 AND time < ?3 ORDER BY time");
    int scrip = 0;
    for (auto _ : state) {
        query.bind(1, std::string("T").append(std::to_string(scrip = (scrip + 7919) % kScrips)))
            .bind(2, kDay)
            .bind(3, kDay + 86400000);
        int rows = 0;
        while (query.step()) ++rows;
        if (rows != kMinutes) state.SkipWithError("a bar is missing");
    }
    state.counters["MB"] = static_cast<double>(fresh.bytes()) / 1e6;
}

BENCHMARK(storeCycle)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(insertFloor)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
// Laying out the store of 10 million ticks takes about a minute.
BENCHMARK(busyFeedAsTheStoreGrows)->Arg(0)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(feederCycle)->ArgsProduct({{100, 1000, 10000}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(sizePerMillionTicks)->Iterations(1)->Unit(benchmark::kMillisecond);
// Laying out the 3.75 million rows takes most of a minute: one run.
BENCHMARK(oneScripDay)->Iterations(500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tickora::bench
