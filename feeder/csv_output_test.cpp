#include "feeder/csv_output.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include "app/worker.h"
#include "base/failure.h"
#include "feeder/archive_files.h"
#include "feeder/gaps_file.h"
#include "feeder/last_prices.h"
#include "tests/support/console_capture.h"
#include "tests/support/descriptor_limit.h"
#include "tests/support/held_fifo.h"
#include "tests/support/temp_folder.h"
#include "tests/support/worker_files.h"

namespace tickora {
namespace {

QuoteBar bar(double bid, double ask, std::int32_t bidQty, std::int32_t askQty) {
    QuoteBar record;
    record.time = "1015";
    record.date = "20240307";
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

TEST_F(CsvOutput, RecordLinesAndTheQuotesFile) {
    build(true);
    QuotesFile file(worker->settings.csvFilePath);
    file.open();
    std::string cycleText;
    QuoteBar previous = bar(0, 0, 0, 0);
    QuoteBar current = bar(1, 2, 3, 4);
    current.time = "1016";
    appendCsvLines(cycleText, "ACC", previous.date, previous);
    appendCsvLines(cycleText, "ACC", current.date, current);
    file.write(cycleText);
    file.close();
    const std::string expected =
        "ACC,20240307,1015,1234.5,12345.7,100,1234.56,0,5000000000\n"
        "ACC,20240307,1016,1234.5,12345.7,100,1234.56,0,5000000000,1,2\n"
        "ACCe,20240307,1016,,2,1,1234.56,3,4\n";
    EXPECT_EQ(cycleText, expected);
    EXPECT_EQ(testing::readFile(files.outputFile("abquotes.csv")), expected);
}

TEST_F(CsvOutput, AQuotesFileThatCannotBeOpened) {
    build(true);
    std::filesystem::remove(files.outputFile("abquotes.csv"));
    std::filesystem::create_directory(files.outputFile("abquotes.csv"));
    try {
        QuotesFile(worker->settings.csvFilePath).open();
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.text(), "Error opening file - " + files.outputFile("abquotes.csv"));
    }
}

// A FIFO, a device or a folder where an output file goes is an error at
// once, never a wait in the open (a FIFO with no reader) and never lines
// handed to something else.
TEST_F(CsvOutput, OutputsThatAreNotFiles) {
    build(true);
    ArchiveFiles archives;
    std::string lastPrices = "ACC:1\n";
    const struct {
        std::string name;
        std::string shownName;
        std::function<void()> write;
    } outputs[] = {
        {"abquotes.csv", files.outputFile("abquotes.csv"), [&] { QuotesFile(worker->settings.csvFilePath).open(); }},
        {"last_prices.csv", files.outputFile("last_prices.csv"),
         [&] { writeLastPrices(worker->settings.csvFolderPath, lastPrices); }},
        {"ACC.csv", files.outputFile("ACC.csv"), [&] { archives.append(files.outputFile("ACC.csv"), "ACC,line\n"); }},
        {"gaps.csv", files.outputFile("gaps.csv"),
         [&] {
             const GapsFile gaps(files.outputFile("gaps.csv"));
             EXPECT_EQ(gaps.countOfDay("20240307"), 0u);
             gaps.append("ACC,20240307,10:15:00,10:16:00,60,silent\r\n");
         }},
    };
    const auto expectRefused = [](const auto& output, const std::string& kind) {
        try {
            output.write();
            ADD_FAILURE() << output.name << " as " << kind << ": no error";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.text(), "Error opening file - " + output.shownName) << kind;
        }
    };
    for (const auto& output : outputs) {
        const std::string path = files.outputFile(output.name);
        std::filesystem::remove(path);
        {
            testing::HeldFifo fifo(path);
            expectRefused(output, "a FIFO");
            EXPECT_EQ(fifo.taken(), "") << output.name;
        }
        std::filesystem::remove(path);
        std::filesystem::create_symlink("/dev/null", path);
        expectRefused(output, "a device");
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
        expectRefused(output, "a folder");
        std::filesystem::remove(path);
    }
    EXPECT_EQ(archives.openCount(), 0u);
}

TEST(ArchiveFilesTest, StayOpenAndAppendWholeLinesEveryCycle) {
    testing::TempFolder folder;
    const std::string a = folder.file("A.csv"), b = folder.file("B.csv"), c = folder.file("C.csv");
    testing::writeFile(a, "earlier\n");
    ArchiveFiles archives(2);
    for (int cycle = 0; cycle < 3; ++cycle) {
        for (const std::string* path : {&a, &b, &c}) archives.append(*path, "line " + std::to_string(cycle) + "\n");
        // Each cycle's lines are on disk when it ends, open file or not.
        EXPECT_EQ(testing::readFile(c).size(), 7u * (cycle + 1));
    }
    EXPECT_EQ(archives.openCount(), 2u);  // the third is opened for each write
    EXPECT_EQ(testing::readFile(a), "earlier\nline 0\nline 1\nline 2\n");
    EXPECT_EQ(testing::readFile(c), "line 0\nline 1\nline 2\n");
}

TEST(ArchiveFilesTest, AnArchiveThatCannotBeOpened) {
    testing::TempFolder folder;
    std::filesystem::create_directory(folder.file("ACC.csv"));
    ArchiveFiles archives;
    try {
        archives.append(folder.file("ACC.csv"), "ACC,line\n");
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.text(), "Error opening file - " + folder.file("ACC.csv"));
    }
    EXPECT_EQ(archives.openCount(), 0u);
}

// Whatever another program does to an archive held open, the next lines go
// to the file the path names then.
TEST(ArchiveFilesTest, AnArchiveDeletedRenamedOrReplacedIsOpenedAgain) {
    const struct {
        const char* change;
        void (*apply)(const std::string& path);
        const char* expected;  // at the path, after the next write
    } cases[] = {
        {"deleted", [](const std::string& path) { std::filesystem::remove(path); }, "line 2\n"},
        {"renamed away", [](const std::string& path) { std::filesystem::rename(path, path + ".old"); }, "line 2\n"},
        {"replaced by a file of the same size",
         [](const std::string& path) {
             testing::writeFile(path + ".new", "LINE 1\n");
             std::filesystem::rename(path + ".new", path);
         },
         "LINE 1\nline 2\n"},
    };
    for (const auto& c : cases) {
        testing::TempFolder folder;
        const std::string path = folder.file("ACC.csv");
        ArchiveFiles archives;
        archives.append(path, "line 1\n");
        c.apply(path);
        archives.append(path, "line 2\n");
        EXPECT_EQ(testing::readFile(path), c.expected) << c.change;
    }
}

TEST(ArchiveFilesTest, AnOpenOutOfDescriptorsClosesTheHeldArchivesAndTriesAgain) {
    testing::TempFolder folder;
    // A budget far beyond what the process may open: 20 descriptors free.
    testing::DescriptorLimit limit(testing::DescriptorLimit::openNow() + 20);
    ArchiveFiles archives(1000);
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (int scrip = 0; scrip < 60; ++scrip) {
            archives.append(folder.file("S" + std::to_string(scrip) + ".csv"), "line " + std::to_string(cycle) + "\n");
        }
    }
    EXPECT_LT(archives.openCount(), 20u);
    EXPECT_EQ(testing::readFile(folder.file("S59.csv")), "line 0\nline 1\n");
    EXPECT_EQ(testing::readFile(folder.file("S0.csv")), "line 0\nline 1\n");
}

}  // namespace
}  // namespace tickora
