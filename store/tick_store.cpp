#include "store/tick_store.h"

#include <sqlite3.h>

#include "base/console.h"
#include "base/text.h"
#include "store/schema.h"

namespace tickora::store {
namespace {

constexpr const char* kInsertRecord = R"sql(
INSERT INTO records (scrip_id, time, period, open, high, low, close, volume, day_volume, oi, bid, ask, bid_qty, ask_qty)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)
ON CONFLICT (scrip_id, time, period) DO UPDATE SET
    open = excluded.open, high = excluded.high, low = excluded.low, close = excluded.close,
    volume = excluded.volume, day_volume = excluded.day_volume, oi = excluded.oi,
    bid = excluded.bid, ask = excluded.ask, bid_qty = excluded.bid_qty, ask_qty = excluded.ask_qty
)sql";

Database openDatabase(const std::string& path) {
    Database db(path);
    db.check(sqlite3_busy_timeout(db.handle(), static_cast<int>(kStoreBusyTimeout.count())));
    return db;
}

// The layout first, so that a store refused is left as it was; then WAL
// mode, for readers beside the writer, and commits that survive a power
// cut once they have returned.
Database& laidOut(Database& db) {
    prepareSchema(db);
    Statement mode = db.prepare("PRAGMA journal_mode = WAL");
    const std::string journal = mode.step() ? mode.textAt(0) : std::string();
    mode.reset();
    if (journal != "wal") throw StoreError("the store cannot be put in WAL mode (" + journal + ")", 0);
    db.execute("PRAGMA synchronous = FULL");
    // A page cache that holds every scrip's newest index pages, and fewer,
    // larger checkpoints: a page that several commits wrote goes into the
    // file once, and the commit that checkpoints pays for it less often.
    db.execute("PRAGMA cache_size = -262144");
    db.execute("PRAGMA wal_autocheckpoint = 20000");
    return db;
}

}  // namespace

TickStore::TickStore(const StoreRun& run, std::optional<std::int64_t> sessionId)
    : db_(openDatabase(run.path)), period_(run.period), insertRecord_(laidOut(db_).prepare(kInsertRecord)) {
    recordScrips(run);
    startSession(run, sessionId);
    if (!sessionId && run.archived) catchUp(run);
}

void TickStore::catchUp(const StoreRun& run) {
    Statement latestOf =
        db_.prepare("SELECT max(time) FROM records WHERE scrip_id = ?1 AND period = ?2 AND time >= ?3");
    std::vector<std::optional<std::int64_t>> latest;
    for (const std::int64_t scripId : scripIds_) {
        latestOf.bind(1, scripId).bind(2, static_cast<std::int64_t>(period_)).bind(3, run.dayStart);
        const bool stored = latestOf.step() && !latestOf.isNullAt(0);
        latest.push_back(stored ? std::optional(latestOf.integerAt(0)) : std::nullopt);
        latestOf.reset();
    }
    const StoredCycle archived = run.archived(latest);
    // The latest stored record is taken again as the archive last wrote
    // it; the others the store lacked.
    std::uint64_t lacking = 0;
    for (const StoredRecord& record : archived) {
        const auto& from = latest[static_cast<std::size_t>(record.scrip)];
        if (!from || record.time > *from) ++lacking;
    }
    if (archived.empty()) return;
    writeCycle(archived);
    if (lacking > 0) writeConsoleLine(Text("Store caught up - ") << lacking << " records of today from the archives");
}

void TickStore::recordScrips(const StoreRun& run) {
    Statement upsert = db_.prepare(R"sql(
INSERT INTO scrips (ticker, name, ltp_topic, ltt_topic, volume_topic, oi_topic, bid_topic, ask_topic, bid_qty_topic,
                    ask_qty_topic, ltp_multiplier)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)
ON CONFLICT (ticker) DO UPDATE SET
    name = excluded.name, ltp_topic = excluded.ltp_topic, ltt_topic = excluded.ltt_topic,
    volume_topic = excluded.volume_topic, oi_topic = excluded.oi_topic, bid_topic = excluded.bid_topic,
    ask_topic = excluded.ask_topic, bid_qty_topic = excluded.bid_qty_topic, ask_qty_topic = excluded.ask_qty_topic,
    ltp_multiplier = excluded.ltp_multiplier
RETURNING id
)sql");
    Transaction transaction(db_);
    scripIds_.clear();
    for (const ScripInfo& scrip : run.scrips) {
        upsert.bind(1, scrip.ticker).bind(2, scrip.topicName).bind(3, scrip.ltpField).bind(4, scrip.lttField);
        upsert.bind(5, scrip.volumeField).bind(6, scrip.oiField).bind(7, scrip.bidField).bind(8, scrip.askField);
        upsert.bind(9, scrip.bidQtyField).bind(10, scrip.askQtyField).bind(11, scrip.ltpMultiplier);
        if (!upsert.step()) throw StoreError("a scrip could not be recorded", 0);
        scripIds_.push_back(upsert.integerAt(0));
        upsert.run();
    }
    transaction.commit();
}

void TickStore::startSession(const StoreRun& run, std::optional<std::int64_t> sessionId) {
    // A run that opens the store again (after a failure) goes on with its
    // session; a store that was replaced in the meantime gets it anew.
    Statement insert = db_.prepare(R"sql(
INSERT INTO sessions (id, start, period, settings_digest) VALUES (?1, ?2, ?3, ?4)
ON CONFLICT (id) DO NOTHING
)sql");
    if (sessionId) {
        insert.bind(1, *sessionId);
    } else {
        insert.bindNull(1);
    }
    insert.bind(2, run.start).bind(3, static_cast<std::int64_t>(run.period)).bind(4, run.settingsDigest).run();
    sessionId_ = sessionId ? *sessionId : db_.lastInsertRowId();
}

void TickStore::writeCycle(std::span<const StoredRecord> records) {
    Transaction transaction(db_);
    for (const StoredRecord& record : records) insert(record);
    transaction.commit();
}

void TickStore::writeCycles(std::span<const StoredCycle> cycles) {
    Transaction transaction(db_);
    for (const StoredCycle& cycle : cycles) {
        for (const StoredRecord& record : cycle) insert(record);
    }
    transaction.commit();
}

void TickStore::insert(const StoredRecord& record) {
    insertRecord_.bind(1, scripIds_[static_cast<std::size_t>(record.scrip)]).bind(2, record.time);
    insertRecord_.bind(3, static_cast<std::int64_t>(period_)).bind(4, record.open).bind(5, record.high);
    insertRecord_.bind(6, record.low).bind(7, record.close).bind(8, record.volume).bind(9, record.dayVolume);
    insertRecord_.bind(10, record.oi).bind(11, record.bid).bind(12, record.ask).bind(13, record.bidQty);
    insertRecord_.bind(14, record.askQty).run();
}

void TickStore::endSession(std::int64_t stop) {
    Statement update = db_.prepare("UPDATE sessions SET stop = ?1 WHERE id = ?2");
    update.bind(1, stop).bind(2, sessionId_).run();
}

}  // namespace tickora::store
