#include "rtd/session_recorder.h"

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/sync.h"
#include "servers/replay_script.h"
#include "tests/support/console_capture.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace tickora {
namespace {

using platform::OwnedVariant;

ValueBatch batchOf(std::vector<std::pair<std::int32_t, OwnedVariant>> values) {
    std::vector<BatchEntry> entries;
    for (auto& [id, value] : values) entries.push_back({id, std::move(value)});
    return ValueBatch(std::move(entries));
}

constexpr std::chrono::seconds kWritten(10);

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
    ASSERT_TRUE(recorder.flush(kWritten));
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
    ASSERT_TRUE(recorder.flush(kWritten));
    clock.set(2026, 12, 23, 0, 0, 1);
    recorder.record(batchOf({}));
    ASSERT_TRUE(recorder.flush(kWritten));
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
    ASSERT_TRUE(recorder.flush(kWritten));
    EXPECT_EQ(console.text(), "Recording stopped - cannot write no-such-folder/record-20261222.txt\n");
    EXPECT_NE(testing::readFile("errorLog.txt").find(" : Recording stopped - cannot write"), std::string::npos);
}

// A recorder of 2026-12-22 in a folder of its own, which is also the
// working folder (for the error log); console lines collected.
class RecorderFiles : public ::testing::Test {
protected:
    ValueBatch oneValue(int value) {
        std::vector<std::pair<std::int32_t, OwnedVariant>> values;
        values.emplace_back(1, OwnedVariant::ofInteger(value));
        return batchOf(std::move(values));
    }
    static std::string oneValueLines(int value) { return "wait N\nbatch\n@1|i4|" + std::to_string(value) + "\nend\n"; }

    testing::FixedClock clock{2026, 12, 22, 10, 15, 0};
    platform::ScopedClock useClock{clock};
    testing::TempFolder folder;
    testing::WorkingFolder here{folder.path()};
    testing::ConsoleCapture console;
    const std::string path = folder.file("record-20261222.txt");
};

// What a kill in the middle of a write leaves: the day's file cut anywhere
// in its last batch. The next run cuts the torn batch away before it
// appends, says so once, and the file plays.
TEST_F(RecorderFiles, ADayFileCutInsideABatchIsCutBackBeforeItIsAppendedTo) {
    const std::string whole =
        "# Tickora recording from 2026-12-22 09:15:00\nwait 5\nbatch\ntopic A|LTP|r8|101.25\nend\n";
    const std::string last = "wait 187\nbatch\ntopic A|LTT|str|10:15:01\ntopic A|LTP|r8|22150.5\nend\n";
    const struct {
        const char* where;
        std::string before;  // the file as the kill left it
        std::string kept;  // what is kept of it
    } cases[] = {
        {"inside the first batch", last.substr(0, 30), ""},
        {"after a batch line", whole + last.substr(0, 15), whole},
        {"inside a text value", whole + last.substr(0, 35), whole},
        {"inside a number", whole + last.substr(0, 59), whole},
        {"inside the last line, without its line end", whole + last.substr(0, 65), whole},
        {"after the end line, before its line end", whole + last.substr(0, 66), whole},
        {"after the run's first line", whole + "# Tickora recording from 2026-12-22 10:00:00\n", whole},
        {"nowhere: the file is whole", whole + last, whole + last},
        {"nowhere, with CRLF line ends", "batch\r\n@1|i4|1\r\nend\r\n", "batch\r\n@1|i4|1\r\nend\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        testing::writeFile(path, c.before);
        console.clear();
        {
            SessionRecorder recorder(folder.withSeparator());
            recorder.record(oneValue(7));
            ASSERT_TRUE(recorder.flush(kWritten));
        }
        const std::string text = testing::readFile(path);
        EXPECT_EQ(withoutWaits(text), withoutWaits(c.kept) + "# start\n" + oneValueLines(7));
        EXPECT_EQ(console.text(),
                  c.kept == c.before ? "" : "Recording cut back to its last whole batch - " + path + "\n");
        const auto parsed = servers::parseReplayScript(text);
        ASSERT_TRUE(std::holds_alternative<servers::ReplayScript>(parsed));
        EXPECT_EQ(std::get<servers::ReplayScript>(parsed).cutShortAt, 0);
    }
}

// Opening a pipe for writing waits until something reads it: the writer
// would wait for good. Reads the pipe (from a test that failed) so that
// such a writer can go on.
class PipeReader {
public:
    explicit PipeReader(std::string path) : path_(std::move(path)) {}
    ~PipeReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    void releaseAWaitingWriter() {
        if (fd_ < 0) fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    }

private:
    std::string path_;
    int fd_ = -1;
};

TEST_F(RecorderFiles, ARecordFileThatIsNoRegularFileIsReportedNeverWaitedOn) {
    const struct {
        const char* what;
        void (*make)(const std::string&);
    } cases[] = {
        {"a pipe", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"a device", [](const std::string& at) { std::filesystem::create_symlink("/dev/null", at); }},
        {"a folder", [](const std::string& at) { std::filesystem::create_directory(at); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path);
        c.make(path);
        console.clear();
        PipeReader reader(path);
        {
            SessionRecorder recorder(folder.withSeparator());
            recorder.record(oneValue(7));
            recorder.record(oneValue(8));
            const bool written = recorder.flush(std::chrono::seconds(5));
            if (!written) reader.releaseAWaitingWriter();
            EXPECT_TRUE(written);
        }
        EXPECT_EQ(console.text(), "Recording stopped - cannot write " + path + "\n");
    }
}

// The file's path is looked at before each write: a file deleted or
// renamed away goes on as a new file of the same name, and a file put in
// its place is appended to.
TEST_F(RecorderFiles, AFileDeletedRenamedOrReplacedIsNoticedAndItsPathOpenedAgain) {
    const std::string elsewhere = folder.file("elsewhere.txt");
    const struct {
        const char* what;
        void (*change)(const std::string& path, const std::string& elsewhere);
        std::string carriedOn;  // what the path holds before the recorder writes again
        bool newFile;
    } cases[] = {
        {"deleted", [](const std::string& at, const std::string&) { std::filesystem::remove(at); }, "", true},
        {"renamed", [](const std::string& at, const std::string& to) { std::filesystem::rename(at, to); }, "", true},
        {"replaced",
         [](const std::string& at, const std::string& from) {
             testing::writeFile(from, "wait 1\nbatch\nend\n");
             std::filesystem::rename(from, at);
         },
         "wait 1\nbatch\nend\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        std::filesystem::remove(elsewhere);
        SessionRecorder recorder(folder.withSeparator());
        recorder.record(oneValue(1));
        ASSERT_TRUE(recorder.flush(kWritten));
        const std::string first = testing::readFile(path);
        c.change(path, elsewhere);
        console.clear();
        recorder.record(oneValue(2));
        recorder.record(oneValue(3));
        ASSERT_TRUE(recorder.flush(kWritten));
        EXPECT_EQ(withoutWaits(testing::readFile(path)),
                  withoutWaits(c.carriedOn) + oneValueLines(2) + oneValueLines(3));
        EXPECT_EQ(console.text(), c.newFile ? "Recording goes on in a new file - " + path + "\n" : "");
        if (c.what == std::string("renamed")) {
            EXPECT_EQ(testing::readFile(elsewhere), first);
        }
    }
}

// Holds up the writer thread, which reads the local time before each
// write, until released: a disk that stops answering. The test's own
// thread (which stamps the error log's lines) and the UTC time (which the
// recorder reads as it takes each refresh) are never held.
class HeldClock : public platform::Clock {
public:
    platform::LocalTime now() const override {
        if (std::this_thread::get_id() != testThread) hold();
        return inner.now();
    }
    platform::LocalTime utcNow() const override { return inner.utcNow(); }
    void hold() const {
        entered.set();
        released.wait();
    }

    const std::thread::id testThread = std::this_thread::get_id();
    testing::FixedClock inner{2026, 12, 22, 10, 15, 0};
    platform::Event entered = platform::Event::create(platform::Event::Reset::Manual, false);
    platform::Event released = platform::Event::create(platform::Event::Reset::Manual, false);
};

TEST_F(RecorderFiles, RefreshesThatFindTheQueueFullAreDroppedAndCountedWhileTheDiskIsStuck) {
    HeldClock held;
    platform::ScopedClock useHeld(held);
    SessionRecorder recorder(folder.withSeparator(), 4);  // two refreshes of one value
    recorder.record(oneValue(1));
    held.entered.wait();  // the writer is stuck with the first refresh
    for (int value = 2; value <= 5; ++value) recorder.record(oneValue(value));
    held.released.set();
    ASSERT_TRUE(recorder.flush(kWritten));
    EXPECT_EQ(withoutWaits(testing::readFile(path)),
              "# start\n" + oneValueLines(1) + oneValueLines(2) + oneValueLines(3));
    EXPECT_EQ(console.text(), "Recording behind - 2 refreshes dropped\n");
    EXPECT_NE(testing::readFile("errorLog.txt").find(" : Recording behind - 2 refreshes dropped\n"), std::string::npos);
}

TEST_F(RecorderFiles, AStuckDiskSaysTheRecordingIsBehindAndHowFar) {
    HeldClock held;
    platform::ScopedClock useHeld(held);
    SessionRecorder recorder(folder.withSeparator());
    recorder.record(oneValue(1));
    held.entered.wait();  // the writer is stuck with the first refresh
    recorder.record(oneValue(2));
    held.inner.setTime(10, 15, 5);
    recorder.record(oneValue(3));
    EXPECT_EQ(console.text(), "");
    held.inner.setTime(10, 15, 6);
    recorder.record(oneValue(4));
    EXPECT_EQ(console.text(), "Recording behind - 4 values waiting\n");
    EXPECT_EQ(recorder.backlog().waiting, 4u);
    EXPECT_EQ(recorder.backlog().age, std::chrono::seconds(6));
    held.inner.setTime(10, 15, 15);
    recorder.record(oneValue(5));
    EXPECT_EQ(console.text(), "Recording behind - 4 values waiting\n");
    held.released.set();
    ASSERT_TRUE(recorder.flush(kWritten));
    EXPECT_EQ(recorder.backlog().waiting, 0u);
    EXPECT_EQ(withoutWaits(testing::readFile(path)), "# start\n" + oneValueLines(1) + oneValueLines(2) +
                                                         oneValueLines(3) + oneValueLines(4) + oneValueLines(5));
    EXPECT_EQ(console.text(), "Recording behind - 4 values waiting\n");
    EXPECT_NE(testing::readFile("errorLog.txt").find(" : Recording behind - 4 values waiting\n"), std::string::npos);
}

TEST_F(RecorderFiles, AStopWithTheDiskStuckSaysHowManyValuesWereNotWritten) {
    // Never destroyed: the stuck writer is left to the end of the process,
    // and may read the clock after the test.
    static HeldClock& held = *new HeldClock;
    platform::ScopedClock useHeld(held);
    {
        SessionRecorder recorder(folder.withSeparator());
        recorder.record(oneValue(1));
        held.entered.wait();
        recorder.record(oneValue(2));
        recorder.record(oneValue(3));
    }
    EXPECT_EQ(console.text(), "Recording - 3 values not written at the stop\n");
    EXPECT_NE(testing::readFile("errorLog.txt").find(" : Recording - 3 values not written at the stop\n"),
              std::string::npos);
    // The writer left stuck writes its refresh once the disk answers.
    held.released.set();
    EXPECT_TRUE(
        testing::eventually([&] { return withoutWaits(testing::readFile(path)) == "# start\n" + oneValueLines(1); }));
}

TEST_F(RecorderFiles, TheStopWritesWhatWaits) {
    HeldClock held;
    platform::ScopedClock useHeld(held);
    {
        SessionRecorder recorder(folder.withSeparator());
        recorder.record(oneValue(1));
        held.entered.wait();
        recorder.record(oneValue(2));
        recorder.record(oneValue(3));
        held.released.set();
    }
    EXPECT_EQ(withoutWaits(testing::readFile(path)),
              "# start\n" + oneValueLines(1) + oneValueLines(2) + oneValueLines(3));
}

}  // namespace
}  // namespace tickora
