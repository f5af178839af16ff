#include "config/separate_outputs.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "base/failure.h"
#include "config/settings.h"
#include "rtd/session_recorder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/worker_files.h"

namespace tickora {
namespace {

using testing::failureOf;
using testing::WorkerFiles;

// The keys of each case on top of archives on and the scrip ACC; the path
// in the text is relative to the settings file's folder.
TEST(SeparateOutputs, AnOutputOverAnotherIsAStartUpErrorNamingBoth) {
    const struct {
        std::vector<std::pair<const char*, const char*>> keys;
        std::vector<std::string> scrips;
        const char* expected;  // "<folder>" stands for the settings file's folder
    } cases[] = {
        {{{"Store", "out/ACC.csv"}}, {}, "Store and the archive of ACC are one file - <folder>out/ACC.csv"},
        {{{"Store", "out\\ACC.csv"}}, {}, "Store and the archive of ACC are one file - <folder>out/ACC.csv"},
        {{{"Store", "./out/../out//ACC.csv"}},
         {},
         "Store and the archive of ACC are one file - <folder>./out/../out//ACC.csv"},
        {{{"Store", "out/abquotes.csv"}},
         {},
         "Store and the program's own abquotes.csv are one file - <folder>out/abquotes.csv"},
        {{{"Store", "out/last_prices.csv"}},
         {},
         "Store and the program's own last_prices.csv are one file - <folder>out/last_prices.csv"},
        {{{"Store", "out/./gaps.csv"}},
         {},
         "Store and the program's own gaps.csv are one file - <folder>out/./gaps.csv"},
        {{{"Store", "errorLog.txt"}},
         {},
         "Store and the program's own errorLog.txt are one file - <folder>errorLog.txt"},
        {{{"Store", "rec/record-20240102.txt"}, {"Record", "rec"}},
         {},
         "Store and Record's recording of 20240102 are one file - <folder>rec/record-20240102.txt"},
        {{{"Store", "rec/day-20991231.txt"}, {"Record", "rec/day.txt"}},
         {},
         "Store and Record's recording of 20991231 are one file - <folder>rec/day-20991231.txt"},
        {{{"Record", "out/ACC.csv"}},
         {"A;ACC-20240102;LTP"},
         "Record's recording of 20240102 and the archive of ACC-20240102 are one file - <folder>out/ACC-20240102.csv"},
        {{{"Record", "rec/abquotes.csv"}, {"CSVFolderPath", "rec"}},
         {"A;abquotes-20240102;LTP"},
         "Record's recording of 20240102 and the archive of abquotes-20240102 are one file - "
         "<folder>rec/abquotes-20240102.csv"},
        // Apart: no archives are written, another day's form, other names.
        {{{"Store", "out/ACC.csv"}, {"Archive", "false"}}, {}, "no failure"},
        {{{"Store", "rec/record-2024010.txt"}, {"Record", "rec"}}, {}, "no failure"},
        {{{"Store", "rec/record-2024O102.txt"}, {"Record", "rec"}}, {}, "no failure"},
        {{{"Store", "rec/record-20240102.txt"}, {"Record", "rec/day.txt"}}, {}, "no failure"},
        {{{"Store", "out/ACC.db"}, {"Record", "out"}}, {}, "no failure"},
        {{{"Store", "ACC.csv"}}, {}, "no failure"},
    };
    for (const auto& c : cases) {
        WorkerFiles files;
        files.set("Archive", "true");
        for (const auto& [key, value] : c.keys) files.set(key, value);
        if (!c.scrips.empty()) files.scrips(c.scrips);
        std::string expected = c.expected;
        if (const auto at = expected.find("<folder>"); at != std::string::npos) {
            expected.replace(at, 8, files.folder().withSeparator());
        }
        EXPECT_EQ(failureOf(files), expected) << c.keys.front().first << "=" << c.keys.front().second;
    }
}

// POSIX tells names apart by case; the same names are one file on Windows.
TEST(SeparateOutputs, NamesThatDifferInCaseAreTwoFilesHere) {
    WorkerFiles files;
    files.set("Archive", "true").set("Store", "out/acc.csv");
    EXPECT_EQ(failureOf(files), "no failure");
}

// The store under another name of an existing output: a link.
TEST(SeparateOutputs, AStoreThatIsALinkToAnOutputIsRefused) {
    WorkerFiles files;
    files.set("Archive", "true").set("Store", "ticks.db");
    std::filesystem::create_directory(files.outputFolder());
    testing::writeFile(files.outputFile("ACC.csv"), "");
    std::filesystem::create_symlink(files.outputFile("ACC.csv"), files.folder().file("ticks.db"));
    EXPECT_EQ(failureOf(files),
              "Store and the archive of ACC are one file - " + files.folder().withSeparator() + "ticks.db");
}

// The check foresees the recorder's file names.
TEST(SeparateOutputs, RecordingFileNamesAreTheRecordersOwn) {
    testing::TempFolder folder;
    std::filesystem::create_directory(folder.file("rec"));
    const std::string base = folder.withSeparator();
    for (const std::string& target : {base + "rec/", base + "rec/day.txt", base + "rec/day", base + "rec/.hidden",
                                      base + "a.b/day", base + "x.y.z"}) {
        const DayFileNames names = recordingFileNames(target);
        EXPECT_EQ(names.prefix + "20240102" + names.suffix, SessionRecorder(target).pathFor("20240102")) << target;
    }
}

}  // namespace
}  // namespace tickora
