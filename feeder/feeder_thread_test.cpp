#include "feeder/feeder_thread.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include "app/worker.h"
#include "base/error_log.h"
#include "base/failure.h"
#include "charting/broker_app.h"
#include "feeder/charting_sink.h"
#include "feeder/ntdirect.h"
#include "feeder/ntdirect_sink.h"
#include "feeder/quote_sinks.h"
#include "platform/peer_gone.h"
#include "tests/support/bar_tables.h"
#include "tests/support/console_capture.h"
#include "tests/support/descriptor_limit.h"
#include "tests/support/labelled_record.h"
#include "tests/support/recording_broker.h"
#include "tests/support/temp_folder.h"
#include "tests/support/worker_feeder.h"
#include "tests/support/worker_files.h"

namespace tickora {
namespace {

using testing::RecordingBroker;

int countOf(const std::vector<std::string>& calls, const std::string& prefix) {
    int count = 0;
    for (const auto& call : calls) count += call.rfind(prefix, 0) == 0;
    return count;
}

class FeederTest : public ::testing::Test {
protected:
    void build() {
        files.scrips({"A;AA;LTP", "B;BB;LTP", "C;CC;LTP"});
        worker = files.makeWorker();
        worker->todayDate = "20240307";
        console.clear();
    }
    // `time`: a label of any period (HHMM, HHMMSS, HH:MM:SS.cc), kept as it is.
    void makePending(QuoteBar& bar, const std::string& time, double price) {
        const bool clock = time.find(':') != std::string::npos;
        const std::string clockTime = clock ? time
                                      : time.size() == 4
                                          ? time.substr(0, 2) + ":" + time.substr(2, 2) + ":00"
                                          : time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 2);
        testing::labelAt(bar, "20240307", clockTime.substr(0, 11), BarPeriod::Tick);
        bar.time = time;
        bar.open = bar.high = bar.low = bar.ltp = price;
        bar.pending = 1;
    }
    // The tables, each use under barLock as the threads hold it.
    void makePending(bool current, int scrip, const std::string& time, double price) {
        testing::withBars(worker->bars, [&](testing::BarTables bars) {
            makePending((current ? bars.current : bars.previous)[scrip], time, price);
        });
    }
    QuoteBar bar(bool current, int scrip) {
        return testing::withBars(
            worker->bars, [&](testing::BarTables bars) { return (current ? bars.current : bars.previous)[scrip]; });
    }
    template <typename Use>
    auto unwritten(Use&& use) {
        return testing::withBars(worker->bars, [&](testing::BarTables bars) { return use(bars.unwritten); });
    }
    static constexpr bool kCurrent = true, kPrevious = false;
    std::string quotes() const { return testing::readFile(files.outputFile("abquotes.csv")); }

    testing::TempFolder working;
    testing::WorkingFolder inside{working.path()};
    platform::ComPtr<RecordingBroker> broker = RecordingBroker::make();
    testing::RegisteredBroker registered{broker};
    testing::ConsoleCapture console;
    testing::WorkerFiles files;
    std::unique_ptr<Worker> worker;
};

TEST_F(FeederTest, AStopRunsOneLastCycleBeforeTheDatabaseIsSaved) {
    build();
    makePending(kCurrent, 0, "1015", 10);
    worker->stopEvent.set();  // the timer is pending from the start: the stop wins over it
    bool failed = false;
    Feeder feeder = testing::feederOf(*worker);
    FeederThread(feeder, [&](bool hasFailed) { failed = hasFailed; });
    EXPECT_FALSE(failed);
    EXPECT_EQ(quotes(), "AA,20240307,1015,10,10,10,10,0,0\n");
    EXPECT_EQ(testing::readFile(files.outputFile("last_prices.csv")), "AA:10\nBB:0\nCC:0\n");
    const auto calls = broker->calls();
    EXPECT_EQ(countOf(calls, "Import"), 1);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].rfind("Import method", 0), 0u);
    EXPECT_EQ(calls.back(), "SaveDatabase method");
    EXPECT_TRUE(feeder.sinks().empty());
    EXPECT_TRUE(worker->feederStoppedEvent.isSet());
    EXPECT_EQ(console.text(), "Velquor Thread Stopped\n");
}

TEST_F(FeederTest, ACycleWithNothingPending) {
    files.set("BellWaitTime", "1");
    build();
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    feeder.runCycle();
    EXPECT_TRUE(std::filesystem::exists(files.outputFile("abquotes.csv")));
    EXPECT_EQ(quotes(), "");
    EXPECT_EQ(testing::readFile(files.outputFile("last_prices.csv")), "AA:0\nBB:0\nCC:0\n");
    EXPECT_NE(console.text().find("RTD Inactive : "), std::string::npos);
    EXPECT_EQ(countOf(broker->calls(), "Import method"), 1);
    EXPECT_EQ(countOf(broker->calls(), "RefreshAll"), 0);
}

// Idle cycles leave the last prices alone while the file holds them; a
// changed price, or a file another program removed or changed, is written.
TEST_F(FeederTest, TheLastPricesAreRewrittenOnlyWhenTheFileWouldChange) {
    build();
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    feeder.runCycle();
    const std::string path = files.outputFile("last_prices.csv");
    const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool rewritten;
        const char* content;
    };
    const Case cases[] = {
        {"no change", [] {}, false, "AA:0\nBB:0\nCC:0\n"},
        {"a new price", [&] { makePending(kCurrent, 1, "1015", 12.5); }, true, "AA:0\nBB:12.5\nCC:0\n"},
        {"the file removed", [&] { std::filesystem::remove(path); }, true, "AA:0\nBB:12.5\nCC:0\n"},
        {"the file cut", [&] { std::filesystem::resize_file(path, 3); }, true, "AA:0\nBB:12.5\nCC:0\n"},
        {"no change again", [] {}, false, "AA:0\nBB:12.5\nCC:0\n"},
    };
    for (const Case& step : cases) {
        if (std::filesystem::exists(path)) std::filesystem::last_write_time(path, longAgo);
        step.change();
        feeder.runCycle();
        EXPECT_EQ(std::filesystem::last_write_time(path) != longAgo, step.rewritten) << step.what;
        EXPECT_EQ(testing::readFile(path), step.content) << step.what;
    }
    EXPECT_EQ(countOf(broker->calls(), "Import method"), 6);  // the import stays, every cycle
}

// An empty quotes file as the feeder left it is not emptied again; lines,
// a file removed or one another program wrote into are dealt with as ever.
TEST_F(FeederTest, AnEmptyQuotesFileIsNotEmptiedAgain) {
    build();
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    feeder.runCycle();
    const std::string path = files.outputFile("abquotes.csv");
    const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool touched;
        const char* content;
    };
    const Case cases[] = {
        {"nothing new", [] {}, false, ""},
        {"a record", [&] { makePending(kCurrent, 2, "1015", 7.5); }, true, "CC,20240307,1015,7.5,7.5,7.5,7.5,0,0\n"},
        {"nothing new after lines", [] {}, true, ""},
        {"nothing new again", [] {}, false, ""},
        {"the file removed", [&] { std::filesystem::remove(path); }, true, ""},
        {"lines of another program", [&] { testing::writeFile(path, "x\n"); }, true, ""},
    };
    for (const Case& step : cases) {
        if (std::filesystem::exists(path)) std::filesystem::last_write_time(path, longAgo);
        step.change();
        feeder.runCycle();
        ASSERT_TRUE(std::filesystem::exists(path)) << step.what;
        EXPECT_EQ(std::filesystem::last_write_time(path) != longAgo, step.touched) << step.what;
        EXPECT_EQ(quotes(), step.content) << step.what;
    }
    EXPECT_EQ(countOf(broker->calls(), "Import method"), 7);  // the import stays, every cycle
}

TEST_F(FeederTest, PreviousBeforeCurrentAndEachRecordOnce) {
    files.set("BellWaitTime", "1").set("RequestRefresh", "1");
    build();
    makePending(kPrevious, 1, "1015", 10);
    makePending(kCurrent, 1, "1016", 11);
    makePending(kCurrent, 2, "1016", 20);
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    feeder.runCycle();
    EXPECT_EQ(quotes(),
              "BB,20240307,1015,10,10,10,10,0,0\n"
              "BB,20240307,1016,11,11,11,11,0,0\n"
              "CC,20240307,1016,20,20,20,20,0,0\n");
    EXPECT_EQ(testing::readFile(files.outputFile("last_prices.csv")), "AA:0\nBB:11\nCC:20\n");
    EXPECT_EQ(console.text(), "");  // records were written: no activity watch
    EXPECT_EQ(bar(kPrevious, 1).pending, 0);
    EXPECT_EQ(bar(kCurrent, 1).pending, 0);
    EXPECT_EQ(countOf(broker->calls(), "RefreshAll"), 1);

    feeder.runCycle();
    EXPECT_EQ(quotes(), "");
    EXPECT_EQ(countOf(broker->calls(), "Import method"), 2);
}

TEST_F(FeederTest, EveryUnwrittenRecordIsWrittenOldestFirstWithOneArchiveWrite) {
    files.set("Archive", "true");
    build();
    for (int minute = 0; minute < 3; ++minute) {
        QuoteBar record;
        makePending(record, "101" + std::to_string(minute), 10 + minute);
        unwritten([&](UnwrittenBars& bars) { bars.keep(1, record); });
    }
    makePending(kPrevious, 1, "1013", 13);
    makePending(kCurrent, 1, "1014", 14);
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    feeder.runCycle();
    std::string expected;
    for (int minute = 0; minute < 5; ++minute) {
        const std::string price = std::to_string(10 + minute);
        expected += "BB,20240307,101" + std::to_string(minute) + "," + price + "," + price + "," + price + "," + price +
                    ",0,0\n";
    }
    EXPECT_EQ(quotes(), expected);
    EXPECT_EQ(testing::readFile(files.outputFile("BB.csv")), expected);
    EXPECT_TRUE(unwritten([](UnwrittenBars& bars) { return bars.of(1).empty(); }));
    feeder.runCycle();
    EXPECT_EQ(quotes(), "");
    EXPECT_EQ(testing::readFile(files.outputFile("BB.csv")), expected);
}

TEST_F(FeederTest, TodaysArchivedRecordsAreImportedAgainBeforeTheLiveOnes) {
    files.set("Archive", "true");
    const std::string archived = "AA,20240307,1014,9,9,9,9,0,0,8,10\nAAe,20240307,1014,,10,8,9,1,2\n";
    for (const char* restore : {"", "false"}) {
        files.set("RestoreFromArchives", restore);
        build();
        testing::writeFile(files.outputFile("AA.csv"), "AA,20240306,1529,7,7,7,7,0,0\n" + archived);
        testing::writeFile(files.outputFile("CC.csv"), "CC,20240307,1010,5,5,5,5,0,0\n");
        makePending(kCurrent, 0, "1015", 10);
        Feeder feeder = testing::feederOf(*worker);
        feeder.start();
        feeder.runCycle();
        const std::string live = "AA,20240307,1015,10,10,10,10,0,0\n";
        if (*restore) {
            EXPECT_EQ(quotes(), live);
            EXPECT_EQ(console.text(), "");
            continue;
        }
        // The cycle's own lines come last: they replace a bar of the same time.
        EXPECT_EQ(quotes(), archived + "CC,20240307,1010,5,5,5,5,0,0\n" + live);
        EXPECT_EQ(console.text(), "Restored 2 records of today from the archives\n");
        EXPECT_EQ(testing::readFile(files.outputFile("AA.csv")), "AA,20240306,1529,7,7,7,7,0,0\n" + archived + live);
        console.clear();
        feeder.runCycle();
        EXPECT_EQ(quotes(), "");
        EXPECT_EQ(console.text(), "");
    }
}

// As under `ulimit -n 256`: the archives kept open stay within the limit,
// so that neither the feed nor the error log runs out of descriptors.
TEST_F(FeederTest, ThreeHundredArchivesLiveWithinADescriptorLimitOf256) {
    testing::DescriptorLimit limit(256);
    files.set("Archive", "true");
    std::vector<std::string> scrips;
    for (int s = 0; s < 300; ++s) scrips.push_back("S" + std::to_string(s) + ";T" + std::to_string(s) + ";LTP");
    files.scrips(scrips);
    worker = files.makeWorker();
    worker->todayDate = "20240307";
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (int s = 0; s < 300; ++s) makePending(kCurrent, s, "101" + std::to_string(cycle), 10 + cycle);
        feeder.runCycle();
    }
    for (int s = 0; s < 300; ++s) {
        EXPECT_EQ(testing::readFile(files.outputFile("T" + std::to_string(s) + ".csv")),
                  "T" + std::to_string(s) + ",20240307,1010,10,10,10,10,0,0\nT" + std::to_string(s) +
                      ",20240307,1011,11,11,11,11,0,0\n");
    }
    logError("still logged");
    EXPECT_NE(testing::readFile("errorLog.txt").find(" : still logged\n"), std::string::npos);
}

TEST_F(FeederTest, NoArchiveWithoutTheSetting) {
    build();
    makePending(kCurrent, 0, "1015", 10);
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    feeder.runCycle();
    EXPECT_NE(quotes(), "");
    EXPECT_FALSE(std::filesystem::exists(files.outputFile("AA.csv")));
}

TEST_F(FeederTest, RecordsDroppedAtTheBacklogLimitAreReportedWithTheirCount) {
    build();
    unwritten([](UnwrittenBars& bars) { bars = UnwrittenBars(3, 2); });
    QuoteBar record;
    makePending(record, "1015", 10);
    for (int i = 0; i < 5; ++i) unwritten([&](UnwrittenBars& bars) { bars.keep(0, record); });
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    feeder.runCycle();
    EXPECT_EQ(quotes(), "AA,20240307,1015,10,10,10,10,0,0\nAA,20240307,1015,10,10,10,10,0,0\n");
    EXPECT_EQ(console.text(), "Backlog full - 3 unwritten records dropped\n");
    EXPECT_NE(testing::readFile("errorLog.txt").find(" : Backlog full - 3 unwritten records dropped\n"),
              std::string::npos);
    console.clear();
    unwritten([&](UnwrittenBars& bars) { bars.keep(0, record); });  // room again once written
    feeder.runCycle();
    EXPECT_EQ(console.text(), "");
    EXPECT_EQ(quotes(), "AA,20240307,1015,10,10,10,10,0,0\n");
}

TEST_F(FeederTest, AChartingApplicationThatIsGoneIsLinkedAgainWithTheLinesItMissed) {
    build();
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    makePending(kCurrent, 0, "1015", 10);
    broker->failMember("Import", platform::kObjectDisconnected);
    feeder.runCycle();  // the import fails: the application is gone
    EXPECT_EQ(console.text(), "Amibroker Lost - hr - -2147417848\n");
    EXPECT_FALSE(dynamic_cast<const ChartingSink&>(*feeder.sinks().front()).linked());
    broker->healMember("Import");
    makePending(kCurrent, 1, "1015", 20);
    console.clear();
    feeder.runCycle();  // linked again, and both cycles' lines imported
    EXPECT_EQ(console.text(), "Amibroker Linked Again \n");
    EXPECT_EQ(quotes(), "AA,20240307,1015,10,10,10,10,0,0\nBB,20240307,1015,20,20,20,20,0,0\n");
    EXPECT_EQ(countOf(broker->calls(), "Visible"), 2);
    feeder.runCycle();
    EXPECT_EQ(quotes(), "");  // imported: emptied again
}

// Short bounds: what is waited for never comes until the test lets it go.
constexpr CallBounds kShortBounds{std::chrono::milliseconds(20), std::chrono::milliseconds(20),
                                  std::chrono::milliseconds(20)};

TEST_F(FeederTest, AnImportThatDoesNotAnswerHoldsNothingUpAndItsLinesGoWithTheNextImport) {
    files.set("Archive", "true");
    build();
    Feeder feeder = testing::feederOf(*worker, kShortBounds);
    feeder.start();
    broker->holdMember("Import");
    makePending(kCurrent, 0, "1015", 10);
    feeder.runCycle();
    EXPECT_EQ(console.text(), "Amibroker does not answer\n");
    const std::string aa = "AA,20240307,1015,10,10,10,10,0,0\n", bb = "BB,20240307,1015,20,20,20,20,0,0\n";
    EXPECT_EQ(quotes(), aa);
    makePending(kCurrent, 1, "1015", 20);
    feeder.runCycle();  // the import may still be reading the quotes file: left alone
    EXPECT_EQ(quotes(), aa);
    EXPECT_EQ(testing::readFile(files.outputFile("BB.csv")), bb);  // the archives go on
    EXPECT_EQ(testing::readFile(files.outputFile("last_prices.csv")), "AA:10\nBB:20\nCC:0\n");
    EXPECT_EQ(countOf(broker->calls(), "Import"), 1);
    broker->letGo("Import");
    ASSERT_TRUE(feeder.waitForAnswer(std::chrono::seconds(10)));
    console.clear();
    feeder.runCycle();  // the late import took AA's line; BB's goes now
    EXPECT_EQ(console.text(), "Amibroker answers again\n");
    EXPECT_EQ(quotes(), bb);
    EXPECT_EQ(countOf(broker->calls(), "Import"), 2);
    const std::string log = testing::readFile("errorLog.txt");
    EXPECT_NE(log.find(" : Amibroker does not answer\n"), std::string::npos);
    EXPECT_NE(log.find(" : Amibroker answers again\n"), std::string::npos);
}

TEST_F(FeederTest, AStopWithAnImportThatDoesNotAnswerEndsWithinItsBound) {
    build();
    Feeder feeder = testing::feederOf(*worker, kShortBounds);
    feeder.start();
    broker->holdMember("Import");
    feeder.runCycle();
    feeder.stopping();
    feeder.runCycle();
    feeder.stop();
    EXPECT_EQ(console.text(), "Amibroker does not answer\nVelquor Thread Stopped\n");
    EXPECT_TRUE(worker->feederStoppedEvent.isSet());
    EXPECT_EQ(countOf(broker->calls(), "Import"), 1);
    EXPECT_EQ(countOf(broker->calls(), "SaveDatabase"), 0);  // it does not answer: nothing to save with
    broker->letGo("Import");
}

TEST_F(FeederTest, OtherAutomationFailuresStillEndTheRun) {
    build();
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    broker->failMember("Import");
    EXPECT_THROW(feeder.runCycle(), Failure);
    worker->settings.reconnect = false;
    broker->failMember("Import", platform::kObjectDisconnected);
    EXPECT_THROW(feeder.runCycle(), Failure);
}

TEST_F(FeederTest, RefreshAllOnlyForExactlyOne) {
    files.set("RequestRefresh", "2");
    build();
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    feeder.runCycle();
    EXPECT_EQ(countOf(broker->calls(), "RefreshAll"), 0);
    EXPECT_EQ(countOf(broker->calls(), "Import method"), 1);
}

TEST_F(FeederTest, OnlyTheExactClientNTSelectsNTDirect) {
    build();
    // Without the NTDirect.dll stand-in, the NTDirect output fails to load it.
    const auto madeNTDirect = [&] {
        try {
            const auto sinks = makeQuoteSinks(worker->settings, worker->todayDate);
            return dynamic_cast<const NTDirectSink*>(sinks.front().get()) != nullptr;
        } catch (const Failure& failure) {
            return failure.text().find("NTDirect.dll") != std::string::npos;
        }
    };
    for (const auto& [client, nt] :
         std::vector<std::pair<std::string, bool>>{{"NT", true}, {"nt", false}, {"NT ", false}, {"", false}}) {
        worker->settings.client = client;
        EXPECT_EQ(madeNTDirect(), nt) << "'" << client << "'";
    }
}

TEST_F(FeederTest, NTDirectModeLeavesTheQuotesFileEmptyAndImportsNothing) {
    if (!platform::DynamicLibrary::load(kNTDirectLibrary).loaded()) GTEST_SKIP() << "needs the NTDirect.dll stand-in";
    setenv("NTDIRECT_LOG", working.file("calls.txt").c_str(), 1);
    files.set("Client", "NT").set("Archive", "true");
    build();
    testing::writeFile(files.outputFile("AA.csv"), "AA,20240307,10:14:00.50,9,9,9,9,0,0\n");  // nothing is replayed
    makePending(kCurrent, 0, "10:15:00.5", 10);
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    feeder.runCycle();
    unsetenv("NTDIRECT_LOG");
    EXPECT_TRUE(std::filesystem::exists(files.outputFile("abquotes.csv")));
    EXPECT_EQ(quotes(), "");
    EXPECT_EQ(testing::readFile(working.file("calls.txt")), "Last AA 10 0 20240307101500\n");
    EXPECT_TRUE(broker->calls().empty());
    feeder.stop();
    EXPECT_TRUE(feeder.sinks().empty());
}

TEST_F(FeederTest, FilesOnlyWritesTheFilesAndCallsNoChartingApplication) {
    files.set("Client", "Files").set("Archive", "true");
    build();
    makePending(kCurrent, 0, "1015", 10);
    worker->stopEvent.set();
    Feeder feeder = testing::feederOf(*worker);
    FeederThread(feeder, {});
    EXPECT_EQ(quotes(), "AA,20240307,1015,10,10,10,10,0,0\n");
    EXPECT_EQ(testing::readFile(files.outputFile("AA.csv")), "AA,20240307,1015,10,10,10,10,0,0\n");
    EXPECT_EQ(testing::readFile(files.outputFile("last_prices.csv")), "AA:10\nBB:0\nCC:0\n");
    EXPECT_TRUE(broker->calls().empty());
    EXPECT_EQ(console.text(), "Velquor Thread Stopped\n");
}

TEST_F(FeederTest, NTDirectCallsThatDoNotAnswerKeepTheirRecordsWaitingInTheOutput) {
    if (!platform::DynamicLibrary::load(kNTDirectLibrary).loaded()) GTEST_SKIP() << "needs the NTDirect.dll stand-in";
    const std::string hold = working.file("hold");
    testing::writeFile(hold, "");
    setenv("NTDIRECT_LOG", working.file("calls.txt").c_str(), 1);
    setenv("NTDIRECT_HOLD", hold.c_str(), 1);
    files.set("Client", "NT");
    build();
    Feeder feeder = testing::feederOf(*worker, kShortBounds);
    feeder.start();
    makePending(kCurrent, 0, "10:15:00.5", 10);
    feeder.runCycle();  // the call never returns while the hold is there
    EXPECT_EQ(console.text(), "NTDirect does not answer\n");
    makePending(kCurrent, 1, "10:15:00.6", 20);
    feeder.runCycle();
    // Taken from the tables: the record's calls wait in the output, behind
    // the call out.
    EXPECT_EQ(bar(kCurrent, 1).pending, 0);
    EXPECT_EQ(testing::readFile(working.file("calls.txt")), "");
    std::filesystem::remove(hold);
    ASSERT_TRUE(feeder.waitForAnswer(std::chrono::seconds(10)));
    console.clear();
    feeder.runCycle();
    unsetenv("NTDIRECT_HOLD");
    unsetenv("NTDIRECT_LOG");
    EXPECT_EQ(console.text(), "NTDirect answers again\n");
    EXPECT_EQ(testing::readFile(working.file("calls.txt")),
              "Last AA 10 0 20240307101500\nLast BB 20 0 20240307101500\n");
    feeder.stop();
}

TEST_F(FeederTest, AFailureIsLoggedStopsTheThreadAndTellsTheOwner) {
    build();
    std::filesystem::remove(files.outputFile("abquotes.csv"));
    std::filesystem::create_directory(files.outputFile("abquotes.csv"));
    bool failed = false;
    Feeder feeder = testing::feederOf(*worker);
    FeederThread(feeder, [&](bool hasFailed) { failed = hasFailed; });
    EXPECT_TRUE(failed);
    const std::string message = "Error opening file - " + files.outputFile("abquotes.csv");
    EXPECT_EQ(console.text(), message + "\nVelquor Thread Stopped\n");
    EXPECT_NE(testing::readFile("errorLog.txt").find(" : " + message + "\n"), std::string::npos);
    EXPECT_TRUE(feeder.sinks().empty());
    EXPECT_TRUE(worker->feederStoppedEvent.isSet());
    EXPECT_EQ(broker->calls().back(), "SaveDatabase method");
}

TEST(FeederWithoutChartingApplication, FailsAtStart) {
    testing::TempFolder working;
    testing::WorkingFolder inside(working.path());
    testing::WorkerFiles files;
    auto worker = files.makeWorker();
    testing::ConsoleCapture console;
    bool failed = false;
    Feeder feeder = testing::feederOf(*worker);
    FeederThread(feeder, [&](bool hasFailed) { failed = hasFailed; });
    EXPECT_TRUE(failed);
    EXPECT_EQ(console.text(),
              "Cant Connect to Amibroker - for a trial without the charting application set Client=Files\n"
              "Velquor Thread Stopped\n");
}

TEST_F(FeederTest, RunsOnItsOwnThreadUntilStopped) {
    build();
    worker->settings.refreshPeriod = 3'600'000;  // only a first cycle at once imports in time
    Feeder feeder = testing::feederOf(*worker);
    std::thread thread([&] { FeederThread(feeder, nullptr); });
    // The first cycle runs at once; wait for its import.
    for (int i = 0; i < 500 && countOf(broker->calls(), "Import") == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker->stopEvent.set();
    thread.join();
    EXPECT_GE(countOf(broker->calls(), "Import"), 1);
    EXPECT_TRUE(worker->feederStoppedEvent.isSet());
}

}  // namespace
}  // namespace tickora
