#include "feeder/csv_output.h"

#include "core/failure.h"
#include "core/worker.h"
#include "tests/support/console_capture.h"
#include "tests/support/worker_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tickora {
namespace {

QuoteBar bar(double bid, double ask, std::int32_t bidQty, std::int32_t askQty) {
    QuoteBar record;
    record.time = "1015";
    record.open = 1234.5;
    record.high = 12345.67;
    record.low = 100;
    record.ltp = 1234.56;
    record.volume = 0;
    record.oi = 5000000000LL;
    record.bid = bid;
    record.ask = ask;
    record.bidQty = bidQty;
    record.askQty = askQty;
    return record;
}

TEST(CsvLines, TheThreeShapes) {
    const struct {
        QuoteBar record;
        const char* lines;
    } cases[] = {
        {bar(0, 0, 5, 6), "ABC,20240307,1015,1234.5,12345.7,100,1234.56,0,5000000000\n"},
        {bar(99.5, 0, 0, 0), "ABC,20240307,1015,1234.5,12345.7,100,1234.56,0,5000000000,99.5,0\n"},
        {bar(0, 1e6, 7, 0),
         "ABC,20240307,1015,1234.5,12345.7,100,1234.56,0,5000000000,0,1e+06\n"
         "ABCe,20240307,1015,,1e+06,0,1234.56,7,0\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        appendCsvLines(out, "ABC", "20240307", c.record);
        EXPECT_EQ(out, c.lines);
    }
}

class CsvOutput : public ::testing::Test {
protected:
    void build(bool archive) {
        files.set("Archive", archive ? "true" : "false");
        worker = files.makeWorker();
        worker->todayDate = "20240307";
    }
    testing::ConsoleCapture console;
    testing::WorkerFiles files;
    std::unique_ptr<Worker> worker;
};

TEST_F(CsvOutput, EachLineReachesTheQuotesFileAndTheArchiveOnce) {
    build(true);
    testing::writeFile(files.outputFile("ACC.csv"), "earlier\n");
    openQuotesFile(*worker);
    std::string recordText;
    QuoteBar previous = bar(0, 0, 0, 0);
    QuoteBar current = bar(1, 2, 3, 4);
    current.time = "1016";
    writeCsvRecord(*worker, "ACC", previous, recordText);
    writeCsvRecord(*worker, "ACC", current, recordText);
    worker->outFile.close();
    appendToArchive(*worker, worker->settings.scrips[0].archivePath, recordText);
    const std::string expected =
        "ACC,20240307,1015,1234.5,12345.7,100,1234.56,0,5000000000\n"
        "ACC,20240307,1016,1234.5,12345.7,100,1234.56,0,5000000000,1,2\n"
        "ACCe,20240307,1016,,2,1,1234.56,3,4\n";
    EXPECT_EQ(testing::readFile(files.outputFile("abquotes.csv")), expected);
    EXPECT_EQ(testing::readFile(files.outputFile("ACC.csv")), "earlier\n" + expected);
    EXPECT_EQ(recordText, expected);
}

TEST_F(CsvOutput, FilesThatCannotBeOpened) {
    build(true);
    std::filesystem::remove(files.outputFile("abquotes.csv"));
    std::filesystem::create_directory(files.outputFile("abquotes.csv"));
    try {
        openQuotesFile(*worker);
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.text(), "Error opening file - " + files.outputFile("abquotes.csv"));
    }
    std::filesystem::remove(files.outputFile("abquotes.csv"));
    std::filesystem::create_directory(files.outputFile("ACC.csv"));
    try {
        appendToArchive(*worker, worker->settings.scrips[0].archivePath, "ACC,line\n");
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.text(), "Error opening file - " + files.outputFile("ACC.csv"));
    }
}

}  // namespace
}  // namespace tickora
