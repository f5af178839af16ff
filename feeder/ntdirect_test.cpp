#include "feeder/ntdirect.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>

#include "app/worker.h"
#include "base/failure.h"
#include "tests/support/console_capture.h"
#include "tests/support/labelled_record.h"
#include "tests/support/temp_folder.h"
#include "tests/support/worker_files.h"

namespace tickora {
namespace {

// Each library variant is run in a process of its own (see the test list);
// NTDIRECT_VARIANT names it.
TEST(NTDirectLoad, NamesTheFirstMissingPiece) {
    const char* variant = std::getenv("NTDIRECT_VARIANT");
    if (!variant) GTEST_SKIP() << "runs once per library variant";
    const std::string otherBitness = sizeof(void*) == 8 ? "32" : "64";
    const std::map<std::string, std::string> expected = {
        {"missing", "Unable to load NTDirect.dll - not found"},
        {"other_bitness", "Unable to load NTDirect.dll - it is a " + otherBitness + "-bit library: run the " +
                              otherBitness + "-bit tickora.exe"},
        {"broken", "Unable to load NTDirect.dll - "},  // then the loader's own reason
        {"no_last", "Unable to load Last() from NTDirect.dll"},
        {"no_ask", "Unable to load Ask() from NTDirect.dll"},
        {"no_ask_no_bid", "Unable to load Ask() from NTDirect.dll"},
        {"no_bid", "Unable to load Bid() from NTDirect.dll"},
    };
    try {
        NTDirectLib library;
        FAIL() << "loaded";
    } catch (const Failure& failure) {
        if (std::string(variant) == "broken") {
            EXPECT_TRUE(failure.text().starts_with(expected.at(variant))) << failure.text();
            EXPECT_GT(failure.text().size(), expected.at(variant).size());
        } else {
            EXPECT_EQ(failure.text(), expected.at(variant));
        }
    }
}

TEST(NTDirectTimestamp, FourteenDigitsInEveryMode) {
    const std::pair<BarPeriod, const char*> cases[] = {{BarPeriod::Tick, "20240307091502"},
                                                       {BarPeriod::Second, "20240307091502"},
                                                       {BarPeriod::Minute, "20240307091500"}};
    for (const auto& [period, stamp] : cases) {
        QuoteBar record;
        testing::labelAt(record, "20240307", "09:15:02.47", period);
        EXPECT_EQ(ntTimestampFor(record), stamp);
    }
}

class Playback : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::DynamicLibrary::load(kNTDirectLibrary).loaded()) {
            GTEST_SKIP() << "the NTDirect.dll stand-in is found through LD_LIBRARY_PATH (run through ctest)";
        }
        setenv("NTDIRECT_LOG", log.file("calls.txt").c_str(), 1);
        files.set("ViewNTData", "1");
        worker = files.makeWorker();
        worker->todayDate = "20240307";
        library = std::make_unique<NTDirectLib>();
        console.clear();
    }
    void TearDown() override { unsetenv("NTDIRECT_LOG"); }
    std::string calls() const { return testing::readFile(log.file("calls.txt")); }
    void playBack(QuoteBar& bar) {
        std::vector<NTDirectPlay> plays;
        playBackRecord("ES", bar, worker->settings.viewNTData == 1, plays);
        for (const auto& record : plays) play(*library, record);
        lastPlay = plays.back();
    }
    static QuoteBar record(double ltp, double bid, double ask, std::int32_t bidQty = 0, std::int32_t askQty = 0) {
        QuoteBar bar;
        testing::labelAt(bar, "20240307", "09:15:02.40", BarPeriod::Tick);
        bar.ltp = ltp;
        bar.volume = 75;
        bar.bid = bid;
        bar.ask = ask;
        bar.bidQty = bidQty;
        bar.askQty = askQty;
        return bar;
    }

    testing::TempFolder log;
    testing::ConsoleCapture console;
    testing::WorkerFiles files;
    std::unique_ptr<Worker> worker;
    std::unique_ptr<NTDirectLib> library;
    NTDirectPlay lastPlay;
};

TEST_F(Playback, LastOnlyWithoutAQuote) {
    QuoteBar bar = record(100, 0, 0);
    playBack(bar);
    EXPECT_EQ(calls(), "Last ES 100 75 20240307091502\n");
    EXPECT_EQ(console.text(), "");
}

TEST_F(Playback, TheTradesQuantityGoesToTheNearerSide) {
    const struct {
        double ltp;
        std::int32_t askQty;
        std::int32_t bidQty;
    } cases[] = {{100, 75, 0}, {100.5, 75, 0}, {99.5, 0, 75}};
    for (const auto& c : cases) {
        QuoteBar bar = record(c.ltp, 99, 101);
        playBack(bar);
        EXPECT_EQ(lastPlay.askQty, c.askQty) << c.ltp;
        EXPECT_EQ(lastPlay.bidQty, c.bidQty) << c.ltp;
        // The record stays as the other outputs (the store, the desk feed) see it.
        EXPECT_EQ(bar.askQty, 0) << c.ltp;
        EXPECT_EQ(bar.bidQty, 0) << c.ltp;
    }
    EXPECT_EQ(calls(),
              "Last ES 100 75 20240307091502\nAsk ES 101 75 20240307091502\nBid ES 99 0 20240307091502\n"
              "Last ES 100.5 75 20240307091502\nAsk ES 101 75 20240307091502\nBid ES 99 0 20240307091502\n"
              "Last ES 99.5 75 20240307091502\nAsk ES 101 0 20240307091502\nBid ES 99 75 20240307091502\n");
    EXPECT_EQ(console.text().substr(0, console.text().find('\n') + 1), "ES,20240307091502,100,75,99,101,0,75,\n");
}

TEST_F(Playback, QuantitiesGivenAreKept) {
    QuoteBar bar = record(100, 99, 101, 0, 5);
    playBack(bar);
    EXPECT_EQ(lastPlay.askQty, 5);
    EXPECT_EQ(lastPlay.bidQty, 0);
}

}  // namespace
}  // namespace tickora
