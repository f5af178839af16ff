#include "base/error_log.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "base/failure.h"
#include "tests/support/console_capture.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/held_fifo.h"
#include "tests/support/temp_folder.h"

namespace tickora {
namespace {

TEST(EnsureFolder, AcceptsAnExistingFolderAndCreatesOnlyTheLastComponent) {
    testing::TempFolder folder;
    EXPECT_NO_THROW(ensureFolder(folder.withSeparator()));
    EXPECT_NO_THROW(ensureFolder(folder.file("new")));
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("new")));
    try {
        ensureFolder(folder.file("a/b"));
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.text(),
                  "Could not create folder - " + folder.file("a/b") + " Error-2 (No such file or directory)\n");
    }
}

TEST(LogError, AppendsTimeStampedEntriesAndWritesTheConsole) {
    testing::TempFolder folder;
    testing::WorkingFolder inside(folder.path());
    testing::FixedClock clock(2013, 5, 21, 9, 15, 3);
    platform::ScopedClock scoped(clock);
    testing::ConsoleCapture console;
    logError("first");
    logError("Could not create folder - x Error-3\n");
    EXPECT_EQ(console.text(), "first\nCould not create folder - x Error-3\n\n");
    EXPECT_EQ(testing::readFile("errorLog.txt"),
              "2013:05:21 09:15:03 : first\n"
              "2013:05:21 09:15:03 : Could not create folder - x Error-3\n\n");
}

TEST(LogError, AnUnopenableLogStillShowsTheMessage) {
    testing::TempFolder folder;
    testing::WorkingFolder inside(folder.path());
    std::filesystem::create_directory("errorLog.txt");  // a folder cannot be opened as the log
    testing::ConsoleCapture console;
    logError("still shown");
    EXPECT_EQ(console.text(), "still shown\n");
}

TEST(LogError, AFifoInPlaceOfTheLogTakesNothingAndHoldsNothingUp) {
    testing::TempFolder folder;
    testing::WorkingFolder inside(folder.path());
    testing::HeldFifo fifo("errorLog.txt");
    testing::ConsoleCapture console;
    logError("still shown");
    EXPECT_EQ(console.text(), "still shown\n");
    EXPECT_EQ(fifo.taken(), "");
}

}  // namespace
}  // namespace tickora
