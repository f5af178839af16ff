// The tick store of a whole run on the simulator: its rows are the
// archives' lines (each bar as it was last written), a kill leaves a store
// that opens clean, and the manual's Python example reads it.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

#include "store/sqlite.h"
#include "tests/support/replay_program.h"

namespace tickora::testing {
namespace {

using namespace std::chrono_literals;

// The archive lines again, from the rows: the main line, then the depth
// line where the archive has one.
constexpr const char* kArchiveLines = R"sql(
WITH lines AS (
    SELECT s.ticker, r.time, strftime('%Y%m%d', r.time / 1000, 'unixepoch') AS day,
           CASE r.period
               WHEN 0 THEN strftime('%H:%M:%S', r.time / 1000, 'unixepoch') || printf('.%02d', r.time % 1000 / 10)
               WHEN 1000 THEN strftime('%H%M%S', r.time / 1000, 'unixepoch')
               ELSE strftime('%H%M', r.time / 1000, 'unixepoch')
           END AS label, r.*
    FROM records r JOIN scrips s ON s.id = r.scrip_id)
SELECT ticker || ',' || day || ',' || label || ',' || printf('%g,%g,%g,%g', open, high, low, close) || ',' ||
       volume || ',' || oi ||
       CASE WHEN bid <> 0 OR ask <> 0 THEN printf(',%g,%g', bid, ask) ||
           CASE WHEN bid_qty <> 0 OR ask_qty <> 0 THEN
               char(10) || ticker || 'e,' || day || ',' || label || printf(',,%g,%g,%g', ask, bid, close) || ',' ||
               bid_qty || ',' || ask_qty
           ELSE '' END
       ELSE '' END
FROM lines ORDER BY ticker, time
)sql";

const std::vector<std::string> kScrips = {
    "NIFTY-FUT;NIFTY;Last Traded Price;Last Trade Time;Volume Traded Today;Open Interest;1;Best Buy Rate;"
    "Best Sell Rate;Best Buy Qty;Best Sell Qty",
    "RELIANCE-EQ;RELIANCE;Last Traded Price;Last Trade Time;Volume Traded Today;;1;Best Buy Rate;Best Sell Rate",
    "TCS-EQ;TCS;Last Traded Price;Last Trade Time;Volume Traded Today"};
const char* const kTickers[] = {"NIFTY", "RELIANCE", "TCS"};

class StoreProgram : public ReplayProgramTest {
protected:
    std::unique_ptr<ProgramRun> startOnSimulator(int barPeriod) {
        settings(
            "RTDServerProgID=Tickora.Simulator\nRefreshPeriod=50\nArchive=true\nClient=Files\nStore=ticks.db\n"
            "BarPeriod=" +
                std::to_string(barPeriod) + "\n",
            kScrips);
        writeFile(folder.file("replay.txt"), "");
        return std::make_unique<ProgramRun>(folder.path().string(),
                                            std::map<std::string, std::string>{{"TICKORA_SIMULATOR_RATE", "400"}});
    }
    std::string store() const { return folder.file("ticks.db"); }
    std::int64_t rows() const {
        try {
            return store::Database(store()).queryInteger("SELECT count(*) FROM records");
        } catch (const store::StoreError&) {
            return 0;
        }
    }
    // Each bar's (or tick's) line as the archive last has it: a bar is
    // written again while it grows.
    std::vector<std::string> lastArchiveLines() const {
        std::vector<std::string> lines;
        for (const char* ticker : kTickers) {
            std::map<std::string, std::string> byLabel;  // labels of one day sort as text
            for (const std::string& line : linesOf(file(std::string("out/") + ticker + ".csv"))) {
                const std::vector<std::string> fields = fieldsOf(line);
                const std::string key = fields[1] + " " + fields[2];
                if (fields[0] == ticker) {
                    byLabel[key] = line;
                } else {
                    byLabel[key] += "\n" + line;  // the depth line of the main line before
                }
            }
            for (const auto& [key, line] : byLabel) lines.push_back(line);
        }
        return lines;
    }
    std::vector<std::string> storedLines() const {
        store::Database db(store());
        store::Statement query = db.prepare(kArchiveLines);
        std::vector<std::string> lines;
        while (query.step()) lines.push_back(query.textAt(0));
        return lines;
    }
};

TEST_F(StoreProgram, TheStoresRowsAreTheArchivesLinesInEveryBarPeriod) {
    for (const int period : {0, 1000, 60000}) {
        SCOPED_TRACE(period);
        std::filesystem::remove_all(folder.file("out"));
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(store() + suffix);
        auto run = startOnSimulator(period);
        // One-minute bars: one row a scrip, written again every cycle.
        ASSERT_TRUE(eventually([&] { return rows() >= (period == 60000 ? 3 : 30); })) << run->output();
        if (period == 60000) std::this_thread::sleep_for(500ms);
        run->signal(SIGINT);
        ASSERT_TRUE(run->wait(10s));
        EXPECT_EQ(storedLines(), lastArchiveLines());
        store::Database db(store());
        const std::string sessions =
            "SELECT count(*) FROM sessions WHERE stop >= start AND period = " + std::to_string(period);
        EXPECT_EQ(db.queryInteger(sessions.c_str()), 1);
        EXPECT_EQ(run->output().find("Store stopped"), std::string::npos) << run->output();
    }
}

TEST_F(StoreProgram, AKilledRunLeavesAStoreThatOpensCleanWithLinesOfTheArchives) {
    auto run = startOnSimulator(0);
    ASSERT_TRUE(eventually([&] { return rows() >= 100; })) << run->output();
    run->signal(SIGKILL);
    const auto ending = run->wait(10s);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->signal, SIGKILL);
    store::Database db(store());
    store::Statement check = db.prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.textAt(0), "ok");
    check.reset();
    // The store follows the archives within a cycle or so: each row is a
    // line the archive had written, as it stood then or later.
    std::set<std::string> archived;
    for (const char* ticker : kTickers) {
        const std::string text = file(std::string("out/") + ticker + ".csv");
        const std::vector<std::string> lines = linesOf(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (fieldsOf(lines[i])[0] != ticker) continue;
            const bool depth = i + 1 < lines.size() && fieldsOf(lines[i + 1])[0] != ticker;
            archived.insert(depth ? lines[i] + "\n" + lines[i + 1] : lines[i]);
        }
    }
    for (const std::string& line : storedLines()) EXPECT_TRUE(archived.count(line)) << line;
    EXPECT_EQ(db.queryInteger("SELECT count(*) FROM sessions WHERE stop IS NULL"), 1);
}

// A store that missed the end of a run (a kill, a stop that could not
// wait for it) takes the records it lacks from the day's archives at the
// next start, and is the archives' again.
TEST_F(StoreProgram, TheNextStartTakesWhatTheStoreMissedFromTheArchives) {
    auto run = startOnSimulator(0);
    ASSERT_TRUE(eventually([&] { return rows() >= 100; })) << run->output();
    run->signal(SIGKILL);
    ASSERT_TRUE(run->wait(10s));
    const std::int64_t before = rows();
    {
        // The last second of every scrip never reached the store.
        store::Database db(store());
        db.execute(
            "DELETE FROM records WHERE time > (SELECT max(time) - 1000 FROM records r WHERE r.scrip_id = "
            "records.scrip_id)");
    }
    const std::int64_t lost = before - rows();
    ASSERT_GT(lost, 0);
    settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nArchive=true\nClient=Files\nStore=ticks.db\n", kScrips);
    writeFile(folder.file("replay.txt"), "");
    auto again = start();
    ASSERT_TRUE(again->waitForOutput(" records of today from the archives\n")) << again->output();
    again->signal(SIGINT);
    ASSERT_TRUE(again->wait(10s));
    EXPECT_EQ(storedLines(), lastArchiveLines());
    // Those deleted, and any the kill kept from the store.
    const std::string output = again->output();
    const std::size_t said = output.find("Store caught up - ");
    ASSERT_NE(said, std::string::npos) << output;
    EXPECT_GE(std::stoll(output.substr(said + 18)), lost) << output;
}

// The manual's Python example, run beside Tickora as a reader would run it.
TEST_F(StoreProgram, TheManualsPythonExampleReadsTheStoreDuringTheRun) {
    if (std::system("python3 -c 'import sqlite3' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 with sqlite3";
    std::ifstream manual(std::string(TICKORA_SOURCE_DIR) + "/docs/manual.md");
    std::string script;
    bool inside = false;
    for (std::string line; std::getline(manual, line);) {
        if (line == "```python") {
            inside = true;
        } else if (inside && line == "```") {
            break;
        } else if (inside) {
            script += line + "\n";
        }
    }
    ASSERT_FALSE(script.empty());
    writeFile(folder.file("example.py"), script);
    auto run = startOnSimulator(0);
    ASSERT_TRUE(eventually([&] { return rows() >= 30; })) << run->output();
    const std::string command = "cd '" + folder.path().string() + "' && python3 example.py > example.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << file("example.txt");
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s));
    for (const char* ticker : kTickers) EXPECT_NE(file("example.txt").find(ticker), std::string::npos);
}

}  // namespace
}  // namespace tickora::testing
