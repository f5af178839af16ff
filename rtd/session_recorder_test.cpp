#include "rtd/session_recorder.h"

#include "servers/replay_script.h"
#include "tests/support/console_capture.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace tickora {
namespace {

using platform::OwnedVariant;

ValueBatch batchOf(std::vector<std::pair<std::int32_t, OwnedVariant>> values) {
    std::vector<BatchEntry> entries;
    for (auto& [id, value] : values) entries.push_back({id, std::move(value)});
    return ValueBatch(std::move(entries));
}

OwnedVariant ofType(VARTYPE type) {
    OwnedVariant value;
    value.get().vt = type;
    value.get().llVal = 0;
    return value;
}

// The file without the numbers that depend on the clock of the run.
std::string withoutWaits(const std::string& text) {
    return std::regex_replace(std::regex_replace(text, std::regex("wait [0-9]+\n"), "wait N\n"),
                              std::regex("# Tickora recording from [0-9: -]+\n"), "# start\n");
}

TEST(SessionRecorder, NamesADayFileAfterTheTarget) {
    testing::TempFolder folder;
    const struct {
        std::string target;
        std::string path;
    } cases[] = {
        {"rec/", "rec/record-20261222.txt"},
        {"C:\\rec\\", "C:\\rec\\record-20261222.txt"},
        {folder.path().string(), folder.path().string() + "/record-20261222.txt"},  // a folder without separator
        {"rec/day.txt", "rec/day-20261222.txt"},
        {"rec.d/day", "rec.d/day-20261222"},
        {"day", "day-20261222"},
    };
    for (const auto& c : cases) EXPECT_EQ(SessionRecorder(c.target).pathFor("20261222"), c.path) << c.target;
}

TEST(SessionRecorder, EveryValueReadsBackAsItCame) {
    testing::FixedClock clock(2026, 12, 22, 10, 15, 0);
    platform::ScopedClock useClock(clock);
    testing::TempFolder folder;
    SessionRecorder recorder(folder.withSeparator());
    recorder.nameTopic(7, "ACC-EQ", "LTP");
    recorder.nameTopic(1, "ACC-EQ", "LTT");
    recorder.nameTopic(2, "A|B", "VTT");  // no topic line can hold it
    recorder.record(batchOf({}));
    {
        std::vector<std::pair<std::int32_t, OwnedVariant>> values;
        values.emplace_back(1, OwnedVariant::ofText("10:15:01 | x "));
        values.emplace_back(2, OwnedVariant::ofInteger(-17));
        values.emplace_back(3, OwnedVariant::ofText("two\r\nlines"));
        values.emplace_back(4, ofType(VT_EMPTY));
        values.emplace_back(5, ofType(VT_NULL));
        values.emplace_back(6, ofType(VT_DATE));
        values.emplace_back(7, OwnedVariant::ofDouble(0.1 + 0.2));
        values.emplace_back(8, OwnedVariant::ofDouble(-1e300));
        OwnedVariant yes = ofType(VT_BOOL);
        yes.get().boolVal = VARIANT_TRUE;
        values.emplace_back(9, std::move(yes));
        values.emplace_back(10, ofType(VT_ARRAY | VT_I4));  // no array: its zero is no value
        recorder.record(batchOf(std::move(values)));
    }
    const std::string text = testing::readFile(folder.file("record-20261222.txt"));
    EXPECT_EQ(withoutWaits(text),
              "# start\nwait N\nbatch\nend\n"
              "wait N\nbatch\n"
              "topic ACC-EQ|LTT|str|10:15:01 | x \n@2|i4|-17\n@3|strx|74776f0d0a6c696e6573\n@4|empty\n@5|null\n"
              "@6|vt|7\ntopic ACC-EQ|LTP|r8|0.30000000000000004\n@8|r8|-1e+300\n@9|bool|true\n@10|empty\nend\n");
    // What the replay server makes of it.
    const auto parsed = servers::parseReplayScript(text);
    ASSERT_TRUE(std::holds_alternative<servers::ReplayScript>(parsed));
    const auto& items = std::get<servers::ReplayBatch>(std::get<servers::ReplayScript>(parsed).steps[3]).items;
    EXPECT_EQ(items[0].value.text, "10:15:01 | x ");
    EXPECT_EQ(items[2].value.text, "two\r\nlines");
    EXPECT_EQ(items[6].value.real, 0.1 + 0.2);
    EXPECT_EQ(items[7].value.real, -1e300);
}

TEST(SessionRecorder, ANewDayStartsANewFile) {
    testing::FixedClock clock(2026, 12, 22, 23, 59, 59);
    platform::ScopedClock useClock(clock);
    testing::TempFolder folder;
    SessionRecorder recorder(folder.file("day.txt"));
    recorder.record(batchOf({}));
    clock.set(2026, 12, 23, 0, 0, 1);
    recorder.record(batchOf({}));
    EXPECT_EQ(withoutWaits(testing::readFile(folder.file("day-20261222.txt"))), "# start\nwait N\nbatch\nend\n");
    EXPECT_EQ(withoutWaits(testing::readFile(folder.file("day-20261223.txt"))), "# start\nwait N\nbatch\nend\n");
}

TEST(SessionRecorder, AFileThatCannotBeWrittenIsReportedOnce) {
    testing::FixedClock clock(2026, 12, 22, 10, 0, 0);
    platform::ScopedClock useClock(clock);
    testing::TempFolder folder;
    testing::WorkingFolder here(folder.path());
    testing::ConsoleCapture console;
    SessionRecorder recorder("no-such-folder/");
    recorder.record(batchOf({}));
    recorder.record(batchOf({}));
    EXPECT_EQ(console.text(), "Recording stopped - cannot write no-such-folder/record-20261222.txt\n");
    EXPECT_NE(testing::readFile("errorLog.txt").find(" : Recording stopped - cannot write"), std::string::npos);
}

}  // namespace
}  // namespace tickora
