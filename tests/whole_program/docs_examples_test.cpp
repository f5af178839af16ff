// The manual's examples (docs/examples/) run as written against the whole
// program on the sample settings (docs/Tickora.ini) with a store and a desk
// feed added: the store's queries with SQLite, the desk reader with
// Debian's python3 and python3-paho-mqtt.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sqlite3.h>
#include <unistd.h>

#include "store/sqlite.h"
#include "tests/support/replay_program.h"
#include "tests/support/test_broker.h"

namespace tickora::testing {
namespace {

using namespace std::chrono_literals;

const std::string kSource = TICKORA_SOURCE_DIR;
const char* const kSampleTickers[] = {"NIFTY", "BANKNIFTY", "RELIANCE"};

std::string example(const std::string& name) { return readFile(kSource + "/docs/examples/" + name); }

TEST(DocsExamples, TheManualShowsEachExampleAsItsFileHasIt) {
    const std::string manual = readFile(kSource + "/docs/manual.md");
    const std::pair<const char*, const char*> examples[] = {
        {"store_queries.sql", "sql"}, {"store_reader.py", "python"}, {"desk_reader.py", "python"}};
    for (const auto& [name, language] : examples) {
        SCOPED_TRACE(name);
        const std::string text = example(name);
        ASSERT_FALSE(text.empty());
        EXPECT_NE(manual.find(std::string("```") + language + "\n" + text + "```\n"), std::string::npos);
        EXPECT_NE(manual.find(std::string("(examples/") + name + ")"), std::string::npos);
    }
}

// A cell as the checks compare it: integers in decimal, reals with every
// digit, text as it is.
std::string cellText(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT: {
            char text[32];
            std::snprintf(text, sizeof text, "%.17g", sqlite3_column_double(statement, column));
            return text;
        }
        case SQLITE_NULL: return "NULL";
        default: return reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    }
}

using Rows = std::vector<std::vector<std::string>>;

// Every statement of the text, run in its order: the rows of each.
std::vector<Rows> runStatements(store::Database& db, const std::string& sql) {
    std::vector<Rows> results;
    const char* rest = sql.c_str();
    while (*rest) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        db.check(sqlite3_prepare_v2(db.handle(), rest, -1, &raw, &tail));
        rest = tail;
        if (!raw) continue;  // only blanks and comments were left
        store::Statement statement(db, raw);
        Rows& rows = results.emplace_back();
        while (statement.step()) {
            auto& row = rows.emplace_back();
            for (int column = 0; column < sqlite3_column_count(raw); ++column) row.push_back(cellText(raw, column));
        }
    }
    return results;
}

class DocsExamplesRun : public ReplayProgramTest {
protected:
    // The sample settings as shipped, with the store and the desk feed.
    void sampleSettings() {
        writeFile(folder.file("Tickora.ini"),
                  readFile(kSource + "/docs/Tickora.ini") + "Store=ticks.db\nPublish=" + broker.url("desk") + "\n");
    }
    std::unique_ptr<ProgramRun> startTickora() {
        return std::make_unique<ProgramRun>(folder.path().string(),
                                            std::map<std::string, std::string>{{"TICKORA_SIMULATOR_RATE", "400"}});
    }
    void stop(ProgramRun& run) {
        run.signal(SIGINT);
        ASSERT_TRUE(run.wait(10s)) << run.output();
    }
    // None until Tickora has laid the store out.
    std::int64_t niftyTicks() {
        if (!std::filesystem::exists(folder.file("ticks.db"))) return 0;
        try {
            store::Database db(folder.file("ticks.db"));
            return db.queryInteger(
                "SELECT count(*) FROM records JOIN scrips ON scrips.id = scrip_id "
                "WHERE ticker = 'NIFTY' AND period = 0");
        } catch (const store::StoreError&) {
            return 0;
        }
    }

    TestBroker broker;
};

// NIFTY's ticks folded into minutes of the store's latest day, as the
// first query is to give them.
Rows minutesOfNiftyTicks(store::Database& db) {
    const std::vector<Rows> ticks = runStatements(db, R"sql(
        SELECT time, open, high, low, close, volume FROM records
        WHERE scrip_id = (SELECT id FROM scrips WHERE ticker = 'NIFTY') AND period = 0
          AND time / 86400000 = (SELECT max(time) / 86400000 FROM records)
        ORDER BY time)sql");
    Rows minutes;
    std::int64_t minuteOf = -1;
    double high = 0, low = 0;
    std::int64_t volume = 0;
    for (const auto& tick : ticks.at(0)) {
        const std::int64_t minute = std::stoll(tick[0]) / 60000;
        const double tickHigh = std::stod(tick[2]), tickLow = std::stod(tick[3]);
        if (minute != minuteOf) {
            char label[8];
            std::snprintf(label, sizeof label, "%02d:%02d", static_cast<int>(minute / 60 % 24),
                          static_cast<int>(minute % 60));
            minutes.push_back({label, tick[1], "", "", "", ""});
            minuteOf = minute;
            high = tickHigh;
            low = tickLow;
            volume = 0;
        }
        high = std::max(high, tickHigh);
        low = std::min(low, tickLow);
        volume += std::stoll(tick[5]);
        auto& bar = minutes.back();
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", high);
        bar[2] = text;
        std::snprintf(text, sizeof text, "%.17g", low);
        bar[3] = text;
        bar[4] = tick[4];
        bar[5] = std::to_string(volume);
    }
    return minutes;
}

TEST_F(DocsExamplesRun, TheStoreQueriesReturnTheSampleRunsRows) {
    sampleSettings();
    auto run = startTickora();
    ASSERT_TRUE(eventually([&] { return niftyTicks() >= 20; })) << run->output();
    stop(*run);

    store::Database db(folder.file("ticks.db"));
    const std::vector<Rows> results = runStatements(db, example("store_queries.sql"));
    ASSERT_EQ(results.size(), 3u);
    for (const Rows& rows : results) EXPECT_FALSE(rows.empty());

    // The minutes of the ticks.
    EXPECT_EQ(results[0], minutesOfNiftyTicks(db));
    // The last price of each scrip, as the last-prices file has it.
    std::set<std::string> lastPrices;
    for (const auto& row : results[1]) {
        char text[64];
        std::snprintf(text, sizeof text, "%s:%g", row.at(0).c_str(), std::stod(row.at(1)));
        lastPrices.insert(text);
    }
    const auto lines = linesOf(file("out/last_prices.csv"));
    EXPECT_EQ(lastPrices, std::set<std::string>(lines.begin(), lines.end()));
    EXPECT_EQ(results[1].size(), std::size(kSampleTickers));
    // The run is shorter than five minutes: every one of NIFTY's ticks.
    EXPECT_EQ(static_cast<std::int64_t>(results[2].size()), niftyTicks());
}

// The reader's lines of records: "<ticker> <period> <date> <time> close
// <close> volume <volume> seq <seq>", split at the blanks.
std::vector<std::vector<std::string>> recordLines(const std::string& output) {
    std::vector<std::vector<std::string>> records;
    for (const auto& line : linesOf(output)) {
        const auto fields = fieldsOf(line, ' ');
        if (fields.size() == 10 && fields[1] == "tick" && fields[8] == "seq") records.push_back(fields);
    }
    return records;
}

TEST_F(DocsExamplesRun, TheDeskReaderFollowsTheSampleRunAndATickoraStartedAgain) {
    if (std::system("/usr/bin/python3 -c 'import paho.mqtt.client' >/dev/null 2>&1") != 0) {
        if (geteuid() == 0) FAIL() << "python3-paho-mqtt is not installed (apt-get install python3-paho-mqtt)";
        GTEST_SKIP() << "needs Debian's python3 and python3-paho-mqtt: apt-get install python3-paho-mqtt";
    }
    sampleSettings();
    const std::string launcher = folder.file("desk_reader.sh");
    writeFile(launcher, "#!/bin/sh\nexec /usr/bin/python3 '" + kSource + "/docs/examples/desk_reader.py' " +
                            broker.host() + " " + std::to_string(broker.port()) + " desk\n");
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    ProgramRun reader(folder.path().string(), {{"PYTHONUNBUFFERED", "1"}}, ProgramRun::Output::Read, launcher);
    ASSERT_TRUE(reader.waitForOutput("reading desk/# at " + broker.host() + "\n")) << reader.output();

    auto first = startTickora();
    ASSERT_TRUE(eventually([&] { return recordLines(reader.output()).size() >= 30; })) << reader.output();
    stop(*first);
    ASSERT_TRUE(reader.waitForOutput("publisher offline\n")) << reader.output();
    // Each record of the run once, as its archive has it: time and volume.
    const std::string firstRun = reader.output();
    const auto firstRecords = recordLines(firstRun);
    for (const char* ticker : kSampleTickers) {
        SCOPED_TRACE(ticker);
        std::vector<std::string> archived, read;
        for (const auto& line : linesOf(file(std::string("out/") + ticker + ".csv"))) {
            const auto fields = fieldsOf(line);
            if (fields[0] == ticker) archived.push_back(fields[2] + " " + fields[7]);
        }
        for (const auto& record : firstRecords) {
            if (record[0] == ticker) read.push_back(record[3] + " " + record[7]);
        }
        EXPECT_EQ(read, archived);
    }
    EXPECT_NE(firstRun.find("NIFTY now {'scrip': 'NIFTY-FUT', 'Last Traded Price': "), std::string::npos) << firstRun;

    // Started again, Tickora counts seq from 1: the reader takes its first
    // record, though every topic's last seq was higher.
    auto second = startTickora();
    ASSERT_TRUE(eventually([&] { return recordLines(reader.output().substr(firstRun.size())).size() >= 5; }))
        << reader.output();
    stop(*second);
    const std::string secondRun = reader.output().substr(firstRun.size());
    EXPECT_EQ(secondRun.find("publisher online\n"), 0u) << secondRun;
    // Its first message is a record.
    EXPECT_EQ(recordLines(secondRun).front()[9], "1") << secondRun;
    reader.signal(SIGTERM);
    EXPECT_TRUE(reader.wait(10s));
}

}  // namespace
}  // namespace tickora::testing
