// The whole program started from a folder other than its own, as a
// double-click, a shortcut or a scheduled task starts it: the settings
// beside the program, their relative paths taken from there, and the
// error log beside them. A working folder with settings of its own keeps
// them.

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace tickora::testing {
namespace {

using namespace std::chrono_literals;

class StartFolder : public ::testing::Test {
protected:
    StartFolder() {
        std::filesystem::create_directory(programFolder);
        std::filesystem::copy_file(ProgramRun::builtProgram(), program());
    }
    std::string program() const { return (programFolder / "tickora").string(); }
    std::string besideProgram(const std::string& name) const { return (programFolder / name).string(); }
    // Settings as Windows users write them: backslashes, relative paths.
    static std::string settings(const std::string& keys, const std::string& refreshPeriod = "50") {
        return "[Tickora]\nRTDServerProgID=Tickora.Replay\nRefreshPeriod=" + refreshPeriod +
               "\nBarPeriod=1000\nArchive=true\nClient=Files\nScrip1=ACC-EQ;ACC;LTP;LTT;VTT\n" + keys;
    }
    std::unique_ptr<ProgramRun> start() {
        writeFile(besideProgram("replay.txt"),
                  "batch\ntopic ACC-EQ|VTT|i4|1000\ntopic ACC-EQ|LTT|str|10:15:01\ntopic ACC-EQ|LTP|r8|100\nend\n");
        const std::map<std::string, std::string> environment{{"TICKORA_REPLAY", besideProgram("replay.txt")}};
        return std::make_unique<ProgramRun>(working.path().string(), environment, ProgramRun::Output::Read, program());
    }

    TempFolder top;
    const std::filesystem::path programFolder = top.path() / "Tickora t\xC3\xA9st";  // a blank and a non-ASCII letter
    TempFolder working;
};

TEST_F(StartFolder, ReadsTheSettingsBesideTheProgramAndTakesTheirPathsFromThere) {
    std::filesystem::create_directory(besideProgram("rec"));
    writeFile(besideProgram("Tickora.ini"), settings("CSVFolderPath=out\\\nRecord=rec\\\n"));
    auto run = start();
    ASSERT_TRUE(eventually([&] { return readFile(besideProgram("out/last_prices.csv")) == "ACC:100\n"; }))
        << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    EXPECT_NE(readFile(besideProgram("out/ACC.csv")).find(",101501,100,100,100,100,0,0\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::is_empty(besideProgram("rec")));
    EXPECT_TRUE(std::filesystem::is_empty(working.path())) << "nothing lands in the working folder";
}

TEST_F(StartFolder, TheErrorLogIsBesideTheSettingsRead) {
    writeFile(besideProgram("Tickora.ini"), settings("CSVFolderPath=out\\\n", "5"));
    auto run = start();
    ASSERT_TRUE(run->waitForOutput("Press Enter to Quit\n"));
    run->writeInput("\n");
    ASSERT_TRUE(run->wait());
    EXPECT_NE(readFile(besideProgram("errorLog.txt")).find(" : Refresh period should be between 50 and 1000\n"),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(working.path()));
}

// Without settings in either folder nothing could run: the message names
// both folders, and the error log is the working folder's.
TEST_F(StartFolder, NoSettingsFileInEitherFolderIsAStartUpErrorNamingBoth) {
    auto run = start();
    ASSERT_TRUE(run->waitForOutput("Press Enter to Quit\n"));
    const std::string message = "No settings file - looked for Tickora.ini in " + working.withSeparator() + " and " +
                                (programFolder / "").string();
    EXPECT_EQ(run->output(), message + "\nPress Enter to Quit\n");
    run->writeInput("\n");
    const auto ending = run->wait();
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->code, 1);
    EXPECT_NE(readFile(working.file("errorLog.txt")).find(" : " + message + "\n"), std::string::npos);
}

TEST_F(StartFolder, AWorkingFolderWithItsOwnSettingsKeepsThem) {
    writeFile(besideProgram("Tickora.ini"), settings("CSVFolderPath=out\\\n"));
    writeFile(working.file("Tickora.ini"), settings("CSVFolderPath=mine/\n"));
    auto run = start();
    ASSERT_TRUE(eventually([&] { return readFile(working.file("mine/last_prices.csv")) == "ACC:100\n"; }))
        << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    EXPECT_FALSE(std::filesystem::exists(besideProgram("out")));
}

}  // namespace
}  // namespace tickora::testing
