#include "feeder/last_prices.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "app/worker.h"
#include "base/failure.h"
#include "tests/support/console_capture.h"
#include "tests/support/worker_files.h"

namespace tickora {
namespace {

TEST(LastPrices, ReplacesTheFileWithTheCyclesLines) {
    testing::ConsoleCapture console;
    testing::WorkerFiles files;
    auto worker = files.makeWorker();
    QuoteBar bar;
    std::string text;
    bar.ltp = 987.6543;
    appendLastPriceLine(text, "ABC", bar);
    bar.ltp = 101.25;
    appendLastPriceLine(text, "XYZ", bar);
    writeLastPrices(worker->settings.csvFolderPath, text);
    EXPECT_EQ(text, "");
    appendLastPriceLine(text, "ABC", QuoteBar());
    writeLastPrices(worker->settings.csvFolderPath, text);
    EXPECT_EQ(testing::readFile(files.outputFile("last_prices.csv")), "ABC:0\n");
}

TEST(LastPrices, AFileThatCannotBeOpenedKeepsTheLines) {
    testing::ConsoleCapture console;
    testing::WorkerFiles files;
    auto worker = files.makeWorker();
    std::filesystem::create_directory(files.outputFile("last_prices.csv"));
    std::string text = "ABC:1\n";
    try {
        writeLastPrices(worker->settings.csvFolderPath, text);
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.text(), "Error opening file - " + files.outputFile("last_prices.csv"));
    }
    EXPECT_EQ(text, "ABC:1\n");
}

}  // namespace
}  // namespace tickora
