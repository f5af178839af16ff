// The store's layout by its version: laid out afresh, upgraded in place,
// or refused; and the refusal as the run reports it.

#include "store/schema.h"

#include <gtest/gtest.h>

#include "store/store_writer.h"
#include "tests/support/console_capture.h"
#include "tests/support/temp_folder.h"

namespace tickora::store {
namespace {

using namespace std::chrono_literals;

constexpr SchemaStep kOlder[] = {{1, "CREATE TABLE bars (time INTEGER, close REAL);"}};
constexpr SchemaStep kNewer[] = {{1, "CREATE TABLE bars (time INTEGER, close REAL);"},
                                 {2, "ALTER TABLE bars ADD COLUMN volume INTEGER NOT NULL DEFAULT 0;"},
                                 {3, "CREATE INDEX bars_by_time ON bars (time);"}};
constexpr SchemaStep kBrokenUpgrade[] = {{1, "CREATE TABLE bars (time INTEGER, close REAL);"},
                                         {2, "ALTER TABLE bars ADD COLUMN volume INTEGER;"},
                                         {3, "CREATE INDEX broken ON no_such_table (time);"}};

class SchemaTest : public ::testing::Test {
protected:
    testing::TempFolder folder;
    const std::string path = folder.file("ticks.db");
};

TEST_F(SchemaTest, AnOlderStoreIsUpgradedInPlaceKeepingItsRows) {
    {
        Database db(path);
        prepareSchema(db, kOlder);
        db.execute("INSERT INTO bars VALUES (60000, 22150.5)");
    }
    Database db(path);
    prepareSchema(db, kNewer);
    EXPECT_EQ(db.queryInteger("PRAGMA user_version"), 3);
    EXPECT_EQ(db.queryInteger("SELECT count(*) FROM bars WHERE time = 60000 AND volume = 0"), 1);
    EXPECT_EQ(db.queryInteger("SELECT count(*) FROM sqlite_schema WHERE name = 'bars_by_time'"), 1);
}

TEST_F(SchemaTest, AnUpgradeThatFailsLeavesTheStoreAsItWas) {
    {
        Database db(path);
        prepareSchema(db, kOlder);
    }
    Database db(path);
    EXPECT_THROW(prepareSchema(db, kBrokenUpgrade), StoreError);
    EXPECT_EQ(db.queryInteger("PRAGMA user_version"), 1);
    EXPECT_EQ(db.queryInteger("SELECT count(*) FROM pragma_table_info('bars') WHERE name = 'volume'"), 0);
}

TEST_F(SchemaTest, ANewerOrForeignLayoutIsRefusedUntouched) {
    struct Case {
        const char* name;
        const char* sql;
        const char* reason;
    };
    const Case cases[] = {
        {"newer", "PRAGMA application_id = 1416188788; PRAGMA user_version = 9; CREATE TABLE future (x);",
         "store version 9 is newer than this program's 1"},
        {"another program's", "CREATE TABLE orders (id INTEGER);", "not a tick store"},
        {"another application's mark", "PRAGMA application_id = 42;", "not a tick store"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.file(std::string(c.name) + ".db");
        Database(file).execute(c.sql);
        Database db(file);
        try {
            prepareSchema(db);
            ADD_FAILURE() << "accepted";
        } catch (const StoreError& error) {
            EXPECT_STREQ(error.what(), c.reason);
        }
        EXPECT_EQ(db.queryInteger("SELECT count(*) FROM sqlite_schema WHERE name = 'records'"), 0);
    }
}

TEST_F(SchemaTest, ARefusedStoreIsReportedAndLeftAlone) {
    Database(path).execute("PRAGMA application_id = 1416188788; PRAGMA user_version = 2;");
    testing::ConsoleCapture console;
    {
        StoreRun run;
        run.path = path;
        StoreWriter writer(run);
        writer.write({StoredRecord{}});
        EXPECT_FALSE(writer.flush(20s));
    }
    EXPECT_EQ(console.text(), "Store stopped - store version 2 is newer than this program's 1 - " + path +
                                  "\nStore - 1 records not written at the stop\n");
    Database db(path);
    EXPECT_EQ(db.queryInteger("SELECT count(*) FROM sqlite_schema"), 0);
    Statement mode = db.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.textAt(0), "delete");
}

}  // namespace
}  // namespace tickora::store
