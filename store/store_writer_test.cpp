// The store as other programs find it: the rows read back through a
// connection of their own, while and after the writer thread writes them.

#include "store/store_writer.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <sys/resource.h>
#include <thread>

#include "store/schema.h"
#include "store/sqlite.h"
#include "store/tick_store.h"
#include "tests/support/console_capture.h"
#include "tests/support/file_permissions.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/temp_folder.h"

namespace tickora::store {
namespace {

using namespace std::chrono_literals;
using tickora::testing::ConsoleCapture;
using tickora::testing::TempFolder;
using tickora::testing::writeFile;

constexpr auto kWait = 20s;

ScripInfo scrip(const std::string& ticker) {
    ScripInfo info;
    info.topicName = ticker + "-FUT";
    info.ticker = ticker;
    info.ltpField = "Last Traded Price";
    info.lttField = "Last Trade Time";
    return info;
}

StoredRecord record(std::int32_t scripIndex, std::int64_t time, double price) {
    StoredRecord stored;
    stored.scrip = scripIndex;
    stored.time = time;
    stored.open = stored.high = stored.low = stored.close = price;
    stored.volume = 75;
    stored.dayVolume = 1000 + time;
    return stored;
}

// `scrips` scrips, every one with a record of the cycle's time.
StoredCycle wholeCycle(int scrips, std::int64_t time) {
    StoredCycle cycle;
    for (int i = 0; i < scrips; ++i) cycle.push_back(record(i, time, 100.0 + i));
    return cycle;
}

class StoreWriterTest : public ::testing::Test {
protected:
    StoreRun run(int scrips = 3) const {
        StoreRun made;
        made.path = path;
        for (int i = 0; i < scrips; ++i) made.scrips.push_back(scrip("S" + std::to_string(i)));
        made.period = 0;
        made.start = 1798156800000;
        made.settingsDigest = "0123456789abcdef";
        return made;
    }
    std::int64_t count(const char* sql) const {
        Database reader(path);
        return reader.queryInteger(sql);
    }

    TempFolder folder;
    const std::string path = folder.file("ticks.db");
    ConsoleCapture console;
    // The clock the writer measures how long records wait by.
    testing::FixedClock clock{2026, 12, 24, 10, 0, 0};
    platform::ScopedClock useClock{clock};
};

TEST_F(StoreWriterTest, RecordsReadBackBitForBit) {
    const double prices[] = {22150.05,
                             0.1 + 0.2,
                             100.0,
                             1e-300,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             -12.5,
                             std::nextafter(1234.5, 2000.0)};
    StoredCycle cycle;
    for (std::size_t i = 0; i < std::size(prices); ++i) {
        StoredRecord stored = record(0, static_cast<std::int64_t>(i), prices[i]);
        stored.high = std::nextafter(prices[i], std::numeric_limits<double>::infinity());
        stored.bid = prices[i] / 3;
        stored.ask = prices[i] * 3;
        stored.oi = 5000000000LL + static_cast<std::int64_t>(i);
        stored.volume = -static_cast<std::int64_t>(i);
        stored.bidQty = 2147483647;
        stored.askQty = static_cast<std::int64_t>(i);
        cycle.push_back(stored);
    }
    const StoredCycle written = cycle;
    {
        StoreWriter writer(run());
        writer.write(std::move(cycle));
        ASSERT_TRUE(writer.flush(kWait));
    }
    Database reader(path);
    Statement rows = reader.prepare(
        "SELECT time, open, high, low, close, volume, day_volume, oi, bid, ask, bid_qty, ask_qty FROM records "
        "ORDER BY time");
    std::size_t read = 0;
    const auto same = [](double a, double b) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    };
    while (rows.step()) {
        ASSERT_LT(read, written.size());
        const StoredRecord& w = written[read++];
        EXPECT_EQ(rows.integerAt(0), w.time);
        EXPECT_TRUE(same(rows.realAt(1), w.open)) << w.open;
        EXPECT_TRUE(same(rows.realAt(2), w.high)) << w.high;
        EXPECT_TRUE(same(rows.realAt(3), w.low));
        EXPECT_TRUE(same(rows.realAt(4), w.close));
        EXPECT_EQ(rows.integerAt(5), w.volume);
        EXPECT_EQ(rows.integerAt(6), w.dayVolume);
        EXPECT_EQ(rows.integerAt(7), w.oi);
        EXPECT_TRUE(same(rows.realAt(8), w.bid));
        EXPECT_TRUE(same(rows.realAt(9), w.ask));
        EXPECT_EQ(rows.integerAt(10), w.bidQty);
        EXPECT_EQ(rows.integerAt(11), w.askQty);
    }
    EXPECT_EQ(read, written.size());
    EXPECT_EQ(console.text(), "");
}

TEST_F(StoreWriterTest, TheRunsScripsAndSessionAreKept) {
    {
        StoreWriter writer(run(2));
        writer.write(wholeCycle(2, 5));
        ASSERT_TRUE(writer.flush(kWait));
        writer.stop(1798160400000);
    }
    Database reader(path);
    Statement scrips =
        reader.prepare("SELECT id, ticker, name, ltp_topic, ltt_topic, bid_topic FROM scrips ORDER BY id");
    ASSERT_TRUE(scrips.step());
    EXPECT_EQ(scrips.textAt(1), "S0");
    EXPECT_EQ(scrips.textAt(2), "S0-FUT");
    EXPECT_EQ(scrips.textAt(3), "Last Traded Price");
    EXPECT_EQ(scrips.textAt(4), "Last Trade Time");
    EXPECT_EQ(scrips.textAt(5), "");
    scrips.reset();
    Statement session = reader.prepare("SELECT start, stop, period, settings_digest FROM sessions");
    ASSERT_TRUE(session.step());
    EXPECT_EQ(session.integerAt(0), 1798156800000);
    EXPECT_EQ(session.integerAt(1), 1798160400000);
    EXPECT_EQ(session.integerAt(2), 0);
    EXPECT_EQ(session.textAt(3), "0123456789abcdef");
    session.reset();
    EXPECT_EQ(reader.queryInteger("PRAGMA user_version"), currentSchemaVersion());
    EXPECT_EQ(reader.queryInteger("PRAGMA application_id"), kStoreApplicationId);
    Statement mode = reader.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.textAt(0), "wal");
}

TEST_F(StoreWriterTest, ABarWrittenAgainTakesItsRowsPlaceAndALaterRunKeepsTheRows) {
    {
        StoreWriter writer(run(1));
        writer.write({record(0, 60000, 10.0)});
        writer.write({record(0, 60000, 11.0), record(0, 120000, 12.0)});
        ASSERT_TRUE(writer.flush(kWait));
    }
    {
        StoreWriter again(run(1));
        again.write({record(0, 180000, 13.0)});
        ASSERT_TRUE(again.flush(kWait));
    }
    EXPECT_EQ(count("SELECT count(*) FROM records"), 3);
    EXPECT_EQ(count("SELECT close FROM records WHERE time = 60000"), 11);
    EXPECT_EQ(count("SELECT count(*) FROM scrips"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM sessions"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM sessions WHERE stop IS NULL"), 2);  // stopped without a time
}

// The cycles that waited behind another program's lock go in together,
// in their order: a bar written again in a later one keeps its last form.
TEST_F(StoreWriterTest, CyclesThatWaitedAreWrittenInTheirOrder) {
    StoreWriter writer(run(1));
    ASSERT_TRUE(writer.flush(kWait));
    {
        Database other(path);
        Transaction lock(other, "BEGIN EXCLUSIVE");
        writer.write({record(0, 60000, 10.0)});
        EXPECT_FALSE(writer.flush(kWait));
        writer.write({record(0, 60000, 11.0), record(0, 120000, 12.0)});
        writer.write({record(0, 120000, 13.0)});
        EXPECT_FALSE(writer.flush(kWait));
    }
    writer.write({record(0, 180000, 14.0)});
    ASSERT_TRUE(writer.flush(kWait));
    EXPECT_EQ(count("SELECT count(*) FROM records"), 3);
    EXPECT_EQ(count("SELECT close FROM records WHERE time = 60000"), 11);
    EXPECT_EQ(count("SELECT close FROM records WHERE time = 120000"), 13);
}

TEST_F(StoreWriterTest, AReaderDuringTheRunSeesWholeCyclesOnly) {
    constexpr int kScrips = 200;
    constexpr int kCycles = 150;
    StoreWriter writer(run(kScrips));
    ASSERT_TRUE(writer.flush(kWait));
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        Database db(path);
        Statement groups = db.prepare("SELECT count(*), count(DISTINCT time) FROM records");
        while (!done.load()) {
            ASSERT_TRUE(groups.step());
            if (groups.integerAt(0) != groups.integerAt(1) * kScrips) ++torn;
            groups.reset();
            ++reads;
        }
    });
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        writer.write(wholeCycle(kScrips, cycle));
        if (cycle % 10 == 0) writer.flush(kWait);
    }
    ASSERT_TRUE(writer.flush(kWait));
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(count("SELECT count(*) FROM records"), kScrips * kCycles);
}

TEST_F(StoreWriterTest, AStoreLockedByAnotherProgramIsRetriedAndDropsAreCounted) {
    StoreWriter writer(run(2), 6);  // room for three cycles of two
    ASSERT_TRUE(writer.flush(kWait));
    {
        Database other(path);
        Transaction lock(other);  // holds the write lock past the busy timeout
        writer.write(wholeCycle(2, 1));
        EXPECT_FALSE(writer.flush(kWait));
        writer.write(wholeCycle(2, 2));
        writer.write(wholeCycle(2, 3));
        writer.write(wholeCycle(2, 4));  // no room: dropped whole
        EXPECT_FALSE(writer.flush(kWait));
    }
    writer.write(wholeCycle(2, 5));  // no room yet either, but the store is tried again
    ASSERT_TRUE(writer.flush(kWait));
    EXPECT_EQ(count("SELECT count(*) FROM records"), 6);
    EXPECT_EQ(count("SELECT count(*) FROM records WHERE time >= 4"), 0);
    EXPECT_EQ(console.text(), "Store stopped - database is locked - " + path + "\nStore writes again - " + path +
                                  "\nStore behind - 4 records dropped\n");
}

// Another program holds the store's write lock: the two cycles handed
// over wait. Each step sets the clock and hands over a cycle without
// records, which makes the writer try the store again.
TEST_F(StoreWriterTest, AStoreHeldLockedSaysItIsBehindEveryTenSecondsWhileItIs) {
    StoreWriter writer(run(2));
    ASSERT_TRUE(writer.flush(kWait));
    const std::string behind = "Store behind - 4 records waiting\n";
    {
        Database other(path);
        Transaction lock(other, "BEGIN EXCLUSIVE");
        writer.write(wholeCycle(2, 1));
        writer.write(wholeCycle(2, 2));
        EXPECT_FALSE(writer.flush(kWait));
        const struct {
            int second;
            int lines;  // behind lines said by then
        } steps[] = {{5, 0}, {6, 1}, {15, 1}, {16, 2}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.second);
            clock.setTime(10, 0, step.second);
            writer.write({});
            EXPECT_FALSE(writer.flush(kWait));
            std::string expected = "Store stopped - database is locked - " + path + "\n";
            for (int i = 0; i < step.lines; ++i) expected += behind;
            EXPECT_EQ(console.text(), expected);
            EXPECT_EQ(writer.backlog().waiting, 4u);
            EXPECT_EQ(writer.backlog().age, std::chrono::seconds(step.second));
        }
    }
    writer.write({});
    ASSERT_TRUE(writer.flush(kWait));
    EXPECT_EQ(writer.backlog().waiting, 0u);
    clock.setTime(10, 1, 0);
    writer.write(wholeCycle(2, 3));
    ASSERT_TRUE(writer.flush(kWait));
    EXPECT_EQ(count("SELECT count(*) FROM records"), 6);
    EXPECT_EQ(console.text(), "Store stopped - database is locked - " + path + "\n" + behind + behind +
                                  "Store writes again - " + path + "\n");
}

// The stop waits past the store's busy timeout here, so that the last try
// fails within it: no writer is left to go on once the lock is gone.
TEST_F(StoreWriterTest, AStopWithTheStoreHeldLockedSaysHowManyRecordsWereNotWritten) {
    Database other(path);
    StoreWriter writer(run(2), kStoreQueueLimit, 4 * kStoreBusyTimeout);
    ASSERT_TRUE(writer.flush(kWait));
    Transaction lock(other, "BEGIN EXCLUSIVE");
    writer.write(wholeCycle(2, 1));
    writer.write(wholeCycle(2, 2));
    EXPECT_FALSE(writer.flush(kWait));
    writer.stop(1798160400000);
    EXPECT_EQ(console.text(),
              "Store stopped - database is locked - " + path + "\nStore - 4 records not written at the stop\n");
}

TEST_F(StoreWriterTest, AReadOnlyFileIsReportedOnceAndWrittenOnceItCanBe) {
    { StoreWriter first(run(1)); }
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    {
        const testing::FilePermissionsHeld held;  // also for a test run as root
        StoreWriter writer(run(1));
        writer.write({record(0, 1, 1.0)});
        EXPECT_FALSE(writer.flush(kWait));
        writer.write({record(0, 2, 2.0)});
        EXPECT_FALSE(writer.flush(kWait));
        EXPECT_EQ(console.text(), "Store stopped - attempt to write a readonly database - " + path + "\n");
        // The files beside it, made while it was read-only, took its permissions.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            if (!std::filesystem::exists(path + suffix)) continue;
            std::filesystem::permissions(path + suffix, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
        }
        writer.write({record(0, 3, 3.0)});
        EXPECT_TRUE(writer.flush(kWait)) << console.text();
    }
    EXPECT_EQ(count("SELECT count(*) FROM records"), 3);
    EXPECT_NE(console.text().find("Store writes again - " + path + "\n"), std::string::npos);
}

// A disk that fills: every file of the process limited in size, as a full
// disk limits it, and the limit lifted as space is freed.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : previousSignal_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }

private:
    rlimit previous_{};
    void (*previousSignal_)(int);
};

TEST_F(StoreWriterTest, AFullDiskStopsTheStoreOnceAndTheCyclesWaitForSpace) {
    constexpr int kScrips = 500;
    StoreWriter writer(run(kScrips));
    ASSERT_TRUE(writer.flush(kWait));
    {
        const FileSizeLimit full(16 * 1024);
        writer.write(wholeCycle(kScrips, 1));
        EXPECT_FALSE(writer.flush(kWait));
        writer.write(wholeCycle(kScrips, 2));
        EXPECT_FALSE(writer.flush(kWait));
    }
    writer.write(wholeCycle(kScrips, 3));
    ASSERT_TRUE(writer.flush(kWait));
    const std::string text = console.text();
    EXPECT_TRUE(text.starts_with("Store stopped - ")) << text;
    EXPECT_EQ(text.find("Store stopped - ", 1), std::string::npos) << text;
    EXPECT_NE(text.find("Store writes again - " + path), std::string::npos) << text;
    EXPECT_EQ(count("SELECT count(*) FROM records"), 3 * kScrips);
    EXPECT_EQ(count("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
}

TEST_F(StoreWriterTest, AFileInPlaceOfAFolderIsReportedAndTheWriterStillStops) {
    writeFile(folder.file("file"), "not a folder");
    StoreRun into = run(1);
    into.path = folder.file("file") + "/ticks.db";
    StoreWriter writer(into);
    writer.write({record(0, 1, 1.0)});
    EXPECT_FALSE(writer.flush(kWait));
    writer.stop(1);
    EXPECT_EQ(console.text(), "Store stopped - unable to open database file - its folder is a file - " + into.path +
                                  "\nStore - 1 records not written at the stop\n");
}

}  // namespace
}  // namespace tickora::store
