#include "feeder/last_archived_record.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace tickora {
namespace {

std::string line(const std::string& ticker, const std::string& date, const std::string& time) {
    return ticker + "," + date + "," + time + ",100,101,99,100.5,20,0\n";
}

TEST(LastArchivedRecord, IsTheLastWholeLineOfTheFile) {
    const std::string longTicker(6000, 'T');
    const struct {
        const char* name;
        std::string content;
        std::optional<ArchivedRecord> expected;
    } cases[] = {
        {"several days", line("A", "20261223", "15:29:59.12") + line("A", "20261224", "11:00:04.37"),
         ArchivedRecord{"20261224", "11:00:04.37"}},
        {"a depth line last", line("A", "20261224", "110003") + "Ae,20261224,110004,,101,100,100.5,5,7\n",
         ArchivedRecord{"20261224", "110004"}},
        {"a line cut short at the end (a crash)", line("A", "20261224", "1100") + "A,20261224,1101,10",
         ArchivedRecord{"20261224", "1100"}},
        {"CR LF line ends", "A,20261224,1059,1,1,1,1,1,0\r\nA,20261224,1100,1,1,1,1,1,0\r\n",
         ArchivedRecord{"20261224", "1100"}},
        {"a single line", line("A", "20261224", "1100"), ArchivedRecord{"20261224", "1100"}},
        {"a line longer than one read", line("B", "20261224", "1059") + line(longTicker, "20261224", "1100"),
         ArchivedRecord{"20261224", "1100"}},
        {"an empty file", "", std::nullopt},
        {"only a line cut short", "A,20261224,1100,10", std::nullopt},
        {"no record fields", "garbage\n", std::nullopt},
    };
    testing::TempFolder folder;
    for (const auto& c : cases) {
        const std::string path = folder.file("A.csv");
        testing::writeFile(path, c.content);
        const auto record = lastArchivedRecord(path);
        ASSERT_EQ(record.has_value(), c.expected.has_value()) << c.name;
        if (!record) continue;
        EXPECT_EQ(record->date, c.expected->date) << c.name;
        EXPECT_EQ(record->time, c.expected->time) << c.name;
    }
    EXPECT_FALSE(lastArchivedRecord(folder.file("missing.csv")));
}

}  // namespace
}  // namespace tickora
