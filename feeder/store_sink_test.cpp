// The store beside the client's output: what the feeder writes reaches it
// whatever the Client, in the archives' order, and a store that fails
// leaves the rest of the cycle alone.

#include "feeder/store_sink.h"

#include <gtest/gtest.h>

#include "app/worker.h"
#include "feeder/feeder_thread.h"
#include "feeder/ntdirect.h"
#include "platform/dynamic_library.h"
#include "store/sqlite.h"
#include "tests/support/bar_tables.h"
#include "tests/support/console_capture.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/labelled_record.h"
#include "tests/support/recording_broker.h"
#include "tests/support/replay_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/worker_feeder.h"
#include "tests/support/worker_files.h"

namespace tickora {
namespace {

using namespace std::chrono_literals;

class StoreSinkTest : public ::testing::Test {
protected:
    void build(const std::string& client, const std::string& store = "ticks.db") {
        files.set("Client", client).set("Archive", "true").set("Store", store);
        files.scrips({"A;AA;LTP", "B;BB;LTP;LTT;VTT;OI;1;BID;ASK;BQ;AQ"});
        worker = files.makeWorker();
    }
    // A tick of scrip 1 and one of scrip 0, with its bid, ask and quantities.
    void trade(int number) {
        testing::withBars(worker->bars, [&](testing::BarTables bars) {
            for (int scrip : {1, 0}) {
                QuoteBar& bar = bars.current[scrip];
                testing::labelAt(bar, "20261224", "10:15:0" + std::to_string(number) + ".25", BarPeriod::Tick);
                bar.open = bar.high = bar.low = bar.ltp = 100.5 + number + scrip * 1000;
                bar.volume = 10 + number;
                bar.volumeToday = 5000000000LL + number;
                bar.oi = 7;
                bar.bid = scrip ? bar.ltp - 0.05 : 0;
                bar.ask = scrip ? bar.ltp + 0.05 : 0;
                bar.bidQty = scrip ? 100 : 0;
                bar.askQty = scrip ? 150 : 0;
                bar.pending = 1;
            }
        });
    }
    StoreSink& storeSink(const Feeder& feeder) { return dynamic_cast<StoreSink&>(*feeder.sinks().back()); }

    testing::TempFolder working;
    testing::WorkingFolder inside{working.path()};
    platform::ComPtr<testing::RecordingBroker> broker = testing::RecordingBroker::make();
    testing::RegisteredBroker registered{broker};
    testing::ConsoleCapture console;
    testing::WorkerFiles files;
    std::unique_ptr<Worker> worker;
};

// NTDirect is given quantities for a quote that has none; the store and
// every other output keep the record as it was made. A held NTDirect call
// holds none of them up.
TEST_F(StoreSinkTest, WithNTDirectHeldTheStoreStaysCurrentAndKeepsTheQuotesOwnQuantities) {
    if (!platform::DynamicLibrary::load(kNTDirectLibrary).loaded()) GTEST_SKIP() << "needs the NTDirect.dll stand-in";
    const std::string hold = working.file("hold");
    testing::writeFile(hold, "");
    setenv("NTDIRECT_LOG", working.file("calls.txt").c_str(), 1);
    setenv("NTDIRECT_HOLD", hold.c_str(), 1);
    build("NT");
    Feeder feeder = testing::feederOf(*worker, {20ms, 20ms, 20ms});
    feeder.start();
    for (int number = 1; number <= 2; ++number) {
        trade(number);
        testing::withBars(worker->bars,
                          [](testing::BarTables bars) { bars.current[1].bidQty = bars.current[1].askQty = 0; });
        feeder.runCycle();  // the first cycle's calls never return while the hold is there
    }
    ASSERT_TRUE(storeSink(feeder).flush(20s));
    std::filesystem::remove(hold);
    ASSERT_TRUE(feeder.waitForAnswer(20s));
    feeder.runCycle();
    feeder.stop();
    unsetenv("NTDIRECT_HOLD");
    unsetenv("NTDIRECT_LOG");
    store::Database db(files.folder().file("ticks.db"));
    EXPECT_EQ(db.queryInteger("SELECT count(*) FROM records"), 4);
    EXPECT_EQ(db.queryInteger("SELECT count(*) FROM records WHERE bid_qty != 0 OR ask_qty != 0"), 0);
    // NTDirect got every record's calls, in their order, the quantity its own.
    const std::string calls = testing::readFile(working.file("calls.txt"));
    EXPECT_NE(calls.find("Ask BB 1101.55 11 20261224101501"), std::string::npos) << calls;
    EXPECT_NE(calls.find("Ask BB 1102.55 12 20261224101502"), std::string::npos) << calls;
}

// A store that another program holds locked falls behind: the status line
// says so while it is, and stops saying it once the store has caught up.
TEST_F(StoreSinkTest, TheStatusLineShowsAStoreThatIsBehind) {
    testing::FixedClock clock(2026, 12, 24, 10, 15, 0);
    platform::ScopedClock useClock(clock);
    files.set("StatusInterval", "5");
    build("Files");
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    const auto statusAt = [&](int second) {
        clock.setTime(10, 15, second);
        console.clear();
        feeder.runCycle();
        return console.text();
    };
    {
        store::Database other(files.folder().file("ticks.db"));
        ASSERT_TRUE(storeSink(feeder).flush(20s));  // opened: the lock below holds the writes up
        store::Transaction lock(other, "BEGIN EXCLUSIVE");
        trade(1);
        EXPECT_EQ(statusAt(1), "");
        trade(2);
        const std::string behind = statusAt(7);
        EXPECT_NE(behind.find("Status 10:15:07 - "), std::string::npos) << behind;
        EXPECT_NE(behind.find(", store behind"), std::string::npos) << behind;
    }
    ASSERT_TRUE(storeSink(feeder).flush(20s));
    const std::string caughtUp = statusAt(13);
    EXPECT_NE(caughtUp.find("Status 10:15:13 - "), std::string::npos) << caughtUp;
    EXPECT_EQ(caughtUp.find("store behind"), std::string::npos) << caughtUp;
    feeder.stop();
}

TEST_F(StoreSinkTest, EveryRecordWrittenGoesIntoTheStoreWhateverTheClient) {
    for (const char* client : {"Files", "AB"}) {
        SCOPED_TRACE(client);
        build(client);
        Feeder feeder = testing::feederOf(*worker);
        feeder.start();
        ASSERT_EQ(feeder.sinks().size(), 2u);
        for (int number = 1; number <= 3; ++number) {
            trade(number);
            feeder.runCycle();
        }
        ASSERT_TRUE(storeSink(feeder).flush(20s));
        feeder.stop();
        store::Database db(files.folder().file("ticks.db"));
        store::Statement rows = db.prepare(
            "SELECT s.ticker, r.time, r.period, r.close, r.volume, r.day_volume, r.oi, r.bid, r.ask, r.bid_qty, "
            "r.ask_qty FROM records r JOIN scrips s ON s.id = r.scrip_id WHERE r.time % 10000 = 1250 "
            "ORDER BY r.rowid");
        // 2026-12-24 10:15:01.25 on the exchange's clock.
        const std::int64_t first = 1798107301250;
        ASSERT_TRUE(rows.step());
        EXPECT_EQ(rows.textAt(0), "AA");  // the archives' order: scrip by scrip
        EXPECT_EQ(rows.integerAt(1), first);
        EXPECT_EQ(rows.integerAt(2), 0);
        EXPECT_EQ(rows.realAt(3), 101.5);
        EXPECT_EQ(rows.integerAt(4), 11);
        EXPECT_EQ(rows.integerAt(5), 5000000001LL);
        EXPECT_EQ(rows.integerAt(6), 7);
        EXPECT_EQ(rows.realAt(7), 0.0);
        ASSERT_TRUE(rows.step());
        EXPECT_EQ(rows.textAt(0), "BB");
        EXPECT_EQ(rows.realAt(7), 1101.45);
        EXPECT_EQ(rows.realAt(8), 1101.55);
        EXPECT_EQ(rows.integerAt(9), 100);
        EXPECT_EQ(rows.integerAt(10), 150);
        EXPECT_FALSE(rows.step());
        EXPECT_EQ(db.queryInteger("SELECT count(*) FROM records"), 6);
        EXPECT_EQ(db.queryInteger("SELECT count(*) FROM sessions WHERE stop IS NOT NULL"), 1);
        EXPECT_EQ(testing::readFile(files.outputFile("BB.csv")),
                  "BB,20261224,10:15:01.25,1101.5,1101.5,1101.5,1101.5,11,7,1101.45,1101.55\n"
                  "BBe,20261224,10:15:01.25,,1101.55,1101.45,1101.5,100,150\n"
                  "BB,20261224,10:15:02.25,1102.5,1102.5,1102.5,1102.5,12,7,1102.45,1102.55\n"
                  "BBe,20261224,10:15:02.25,,1102.55,1102.45,1102.5,100,150\n"
                  "BB,20261224,10:15:03.25,1103.5,1103.5,1103.5,1103.5,13,7,1103.45,1103.55\n"
                  "BBe,20261224,10:15:03.25,,1103.55,1103.45,1103.5,100,150\n");
        worker.reset();
        std::filesystem::remove_all(files.outputFolder());
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(files.folder().file("ticks.db") + suffix);
    }
}

TEST_F(StoreSinkTest, AStoreThatCannotBeOpenedIsSaidOnceAndTheFeedGoesOn) {
    build("Files", "no-such-folder/ticks.db");
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    for (int number = 1; number <= 3; ++number) {
        trade(number);
        feeder.runCycle();
        EXPECT_FALSE(storeSink(feeder).flush(20s));
    }
    feeder.stop();
    const std::string path = files.folder().file("no-such-folder/ticks.db");
    const std::string text = console.text();
    EXPECT_NE(text.find("Store stopped - unable to open database file - its folder does not exist - " + path + "\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Store stopped", text.find("Store stopped") + 1), std::string::npos) << text;
    EXPECT_EQ(testing::linesOf(testing::readFile(files.outputFile("AA.csv"))).size(), 3u);
    EXPECT_EQ(testing::readFile(files.outputFile("last_prices.csv")), "AA:103.5\nBB:1103.5\n");
}

TEST_F(StoreSinkTest, WithoutTheSettingThereIsNoStore) {
    build("Files", "");
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    EXPECT_EQ(feeder.sinks().size(), 1u);
    feeder.stop();
}

}  // namespace
}  // namespace tickora
