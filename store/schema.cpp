#include "store/schema.h"

#include <string>

#include "base/text.h"

namespace tickora::store {
namespace {

// Times are milliseconds since 1970-01-01 00:00 on the exchange's own
// clock (its local date and time read as if they were UTC): integers that
// sort and subtract, which SQLite's datetime(time / 1000, 'unixepoch')
// shows as the exchange's date and time.
constexpr const char* kVersion1 = R"sql(
CREATE TABLE scrips (
    id INTEGER PRIMARY KEY,
    ticker TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    ltp_topic TEXT NOT NULL,
    ltt_topic TEXT NOT NULL,
    volume_topic TEXT NOT NULL,
    oi_topic TEXT NOT NULL,
    bid_topic TEXT NOT NULL,
    ask_topic TEXT NOT NULL,
    bid_qty_topic TEXT NOT NULL,
    ask_qty_topic TEXT NOT NULL,
    ltp_multiplier REAL NOT NULL
);
CREATE TABLE records (
    scrip_id INTEGER NOT NULL REFERENCES scrips(id),
    time INTEGER NOT NULL,
    period INTEGER NOT NULL,
    open REAL NOT NULL,
    high REAL NOT NULL,
    low REAL NOT NULL,
    close REAL NOT NULL,
    volume INTEGER NOT NULL,
    day_volume INTEGER NOT NULL,
    oi INTEGER NOT NULL,
    bid REAL NOT NULL,
    ask REAL NOT NULL,
    bid_qty INTEGER NOT NULL,
    ask_qty INTEGER NOT NULL
);
CREATE UNIQUE INDEX records_by_scrip_time ON records (scrip_id, time, period);
CREATE TABLE sessions (
    id INTEGER PRIMARY KEY,
    start INTEGER NOT NULL,
    stop INTEGER,
    period INTEGER NOT NULL,
    settings_digest TEXT NOT NULL
);
)sql";

constexpr SchemaStep kSteps[] = {{1, kVersion1}};

void setVersion(Database& db, int version) {
    db.execute((Text("PRAGMA user_version = ") << static_cast<std::int64_t>(version)).str().c_str());
}

}  // namespace

std::span<const SchemaStep> schemaSteps() { return kSteps; }

int currentSchemaVersion() { return kSteps[std::size(kSteps) - 1].version; }

void prepareSchema(Database& db, std::span<const SchemaStep> steps) {
    const int latest = steps.back().version;
    // Read and laid out under the write lock: two programs that open a new
    // file at once cannot both lay it out.
    Transaction transaction(db);
    const auto version = static_cast<int>(db.queryInteger("PRAGMA user_version"));
    const auto applicationId = static_cast<std::int32_t>(db.queryInteger("PRAGMA application_id"));
    const bool empty = db.queryInteger("SELECT count(*) FROM sqlite_schema") == 0;
    if (applicationId != kStoreApplicationId && !(empty && applicationId == 0 && version == 0)) {
        throw StoreError("not a tick store", 0);
    }
    if (version > latest) {
        throw StoreError(
            (Text("store version ") << static_cast<std::int64_t>(version) << " is newer than this program's "
                                    << static_cast<std::int64_t>(latest))
                .str(),
            0);
    }
    if (version == latest) return;
    for (const SchemaStep& step : steps) {
        if (step.version > version) db.execute(step.sql);
    }
    db.execute((Text("PRAGMA application_id = ") << static_cast<std::int64_t>(kStoreApplicationId)).str().c_str());
    setVersion(db, latest);
    transaction.commit();
}

}  // namespace tickora::store
