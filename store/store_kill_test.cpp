// A store killed in the middle of a cycle: the writer runs in a child
// process (this test program again, in the child's role) that is killed by
// its pid with SIGKILL while it writes. The database then opens clean and
// holds whole cycles only.

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "store/sqlite.h"
#include "store/store_writer.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace tickora::store {
namespace {

using namespace std::chrono_literals;

constexpr const char* kChildVariable = "TICKORA_STORE_KILL_CHILD";
constexpr int kScrips = 300;

// The child's role: cycles of every scrip at the cycle's number, written
// without pause until the process is killed.
TEST(StoreKillChild, WritesCyclesUntilKilled) {
    const char* path = std::getenv(kChildVariable);
    if (!path) GTEST_SKIP() << "the child of StoreKill only";
    StoreRun run;
    run.path = path;
    for (int i = 0; i < kScrips; ++i) {
        ScripInfo scrip;
        scrip.ticker = "S" + std::to_string(i);
        run.scrips.push_back(scrip);
    }
    StoreWriter writer(run);
    for (std::int64_t cycle = 0;; ++cycle) {
        StoredCycle records;
        for (int i = 0; i < kScrips; ++i) records.push_back({i, cycle, 1.0, 2.0, 0.5, 1.5, 10, cycle, 0, 0, 0, 0, 0});
        writer.write(std::move(records));
        writer.flush(10s);
    }
}

std::int64_t committedRows(const std::string& path) {
    try {
        Database db(path);
        return db.queryInteger("SELECT count(*) FROM records");
    } catch (const StoreError&) {
        return 0;  // not laid out yet
    }
}

TEST(StoreKill, AKillMidCycleLeavesAConsistentStoreOfWholeCycles) {
    testing::TempFolder folder;
    const std::string path = folder.file("ticks.db");
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=StoreKillChild.WritesCyclesUntilKilled";
    char* argv[] = {program.data(), filter.data(), nullptr};
    setenv(kChildVariable, path.c_str(), 1);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ);
    unsetenv(kChildVariable);
    ASSERT_EQ(spawned, 0);
    // Some cycles in, the child is always inside one: it never pauses.
    const bool writing = testing::eventually([&] { return committedRows(path) >= 20 * kScrips; });
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(writing);
    ASSERT_TRUE(WIFSIGNALED(status));

    Database db(path);
    Statement check = db.prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.textAt(0), "ok");
    check.reset();
    const std::int64_t rows = db.queryInteger("SELECT count(*) FROM records");
    const std::int64_t cycles = db.queryInteger("SELECT count(DISTINCT time) FROM records");
    EXPECT_GE(cycles, 20);
    EXPECT_EQ(rows, cycles * kScrips);
    EXPECT_EQ(db.queryInteger("SELECT max(time) FROM records"), cycles - 1);  // no cycle missing in between
    EXPECT_EQ(db.queryInteger("SELECT count(*) FROM sessions WHERE stop IS NULL"), 1);
}

}  // namespace
}  // namespace tickora::store
