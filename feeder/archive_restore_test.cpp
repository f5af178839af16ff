#include "feeder/archive_restore.h"

#include <fstream>
#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace tickora {
namespace {

std::string line(const std::string& ticker, const std::string& date, int minute) {
    return ticker + "," + date + ",10" + std::to_string(10 + minute) + ",1,1,1,1,0,0\n";
}

TEST(ArchiveReader, FindsTheDaysLinesFromTheEndAndReadsThemInParts) {
    testing::TempFolder folder;
    std::string history;
    for (int day = 1; day <= 5; ++day) {
        for (int minute = 0; minute < 300; ++minute) history += line("A", "2024030" + std::to_string(day), minute % 50);
    }
    const std::string lateOfYesterday = line("A", "20240305", 49);
    const struct {
        const char* what;
        std::string archive;
        std::string today;
    } cases[] = {
        {"history, then today in text-mode line ends, a late trade of yesterday among them, a cut last line",
         history + "A,20240306,1010,2,2,2,2,0,0\r\nAe,20240306,1010,,2,1,2,3,4\r\n" + lateOfYesterday +
             "A,20240306,1011,3,3,3,3,0,0\r\nA,20240306,10",
         "A,20240306,1010,2,2,2,2,0,0\nAe,20240306,1010,,2,1,2,3,4\nA,20240306,1011,3,3,3,3,0,0\n"},
        {"nothing of today", history, ""},
        {"only today", line("A", "20240306", 0) + line("A", "20240306", 1),
         line("A", "20240306", 0) + line("A", "20240306", 1)},
        {"an empty archive", "", ""},
        {"a last line of more than a block, cut short",
         line("A", "20240306", 0) + "A,20240306," + std::string(70000, '1'), line("A", "20240306", 0)},
        {"a line of more than a block", line("A", "20240306", 0) + "A,20240306," + std::string(70000, '1') + "\n",
         line("A", "20240306", 0) + "A,20240306," + std::string(70000, '1') + "\n"},
    };
    for (const auto& c : cases) {
        testing::writeFile(folder.file("A.csv"), c.archive);
        ArchiveReader reader(folder.file("A.csv"), "20240306", c.archive.size());
        std::string read;
        int parts = 0;
        while (!reader.finished() && parts < 100) {
            reader.read(read, 20);  // less than a line: each part is a whole line
            ++parts;
        }
        EXPECT_EQ(read, c.today) << c.what;
    }
    ArchiveReader missing(folder.file("none.csv"), "20240306", 100);
    EXPECT_TRUE(missing.finished());
}

TEST(ArchiveRestore, TakesTheArchivesAsTheyStoodAPartPerCycle) {
    testing::TempFolder folder;
    std::vector<ScripInfo> scrips(3);
    const char* tickers[] = {"A", "B", "C"};
    std::string expected;
    for (int s = 0; s < 3; ++s) {
        scrips[s].ticker = tickers[s];
        scrips[s].archivePath = folder.file(std::string(tickers[s]) + ".csv");
        std::string archive = line(tickers[s], "20240305", 0);
        for (int minute = 0; minute < 4 && s != 1; ++minute) archive += line(tickers[s], "20240306", minute);
        testing::writeFile(scrips[s].archivePath, archive);
        expected += archive.substr(archive.find('\n') + 1);
    }
    ArchiveRestore restore(scrips, "20240306", 64);
    // The run's own lines, appended after the restore began, are not taken.
    std::ofstream(scrips[2].archivePath, std::ios::app) << line("C", "20240306", 9);
    std::vector<std::string> parts;
    while (!restore.finished() && parts.size() < 20) {
        parts.emplace_back();
        restore.takePart(parts.back());
    }
    std::string all;
    for (const auto& part : parts) {
        EXPECT_LE(part.size(), 64u + line("A", "20240306", 0).size());
        all += part;
    }
    EXPECT_GT(parts.size(), 2u);
    EXPECT_EQ(all, expected);
    EXPECT_EQ(restore.records(), 8u);
}

}  // namespace
}  // namespace tickora
