// libraries-check.exe DATABASE: the two libraries the Windows programs link,
// as this build has them. SQLite makes the database in WAL mode, where a
// reader beside a writer sees the last commit and never half of an open
// transaction, serialized, with no extension loading; libmosquitto makes a
// client object. Prints one line per library; on the first failure, the
// reason and exit code 1.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mosquitto.h>
#include <sqlite3.h>
#include <string>

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::printf("FAILED: %s\n", what.c_str());
    std::exit(1);
}

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

struct DestroyClient {
    void operator()(mosquitto* client) const { mosquitto_destroy(client); }
};

Database open(const char* path) {
    sqlite3* db = nullptr;
    const int result = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Database owned(db);
    if (result != SQLITE_OK) fail(std::string("open ") + path + ": " + sqlite3_errstr(result));
    return owned;
}

Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    const int result = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    Statement owned(statement);
    if (result != SQLITE_OK) fail(std::string(sql) + ": " + sqlite3_errmsg(db));
    return owned;
}

void execute(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "failed";
        sqlite3_free(error);
        fail(std::string(sql) + ": " + text);
    }
}

// The first column of the first row, as text.
std::string firstValue(sqlite3* db, const char* sql) {
    const Statement statement = prepare(db, sql);
    if (sqlite3_step(statement.get()) != SQLITE_ROW) fail(std::string(sql) + ": no row: " + sqlite3_errmsg(db));
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    return text ? text : "";
}

void expect(const std::string& found, const std::string& wanted, const std::string& what) {
    if (found != wanted) fail(what + ": " + found + " instead of " + wanted);
}

void checkSqlite(const char* path) {
    expect(std::to_string(sqlite3_threadsafe()), "1", "threading mode");
    const Database writer = open(path);
    expect(firstValue(writer.get(), "PRAGMA journal_mode=WAL"), "wal", "journal mode");
    execute(writer.get(), "CREATE TABLE ticks(price REAL); INSERT INTO ticks VALUES(100.25)");
    const Database reader = open(path);
    execute(writer.get(), "BEGIN; INSERT INTO ticks VALUES(101.5)");
    expect(firstValue(reader.get(), "SELECT count(*) FROM ticks"), "1", "rows a reader sees beside an open write");
    execute(writer.get(), "COMMIT");
    expect(firstValue(reader.get(), "SELECT sum(price) FROM ticks"), "201.75", "prices a reader sees after the commit");
    sqlite3_stmt* loader = nullptr;
    if (sqlite3_prepare_v2(writer.get(), "SELECT load_extension('x')", -1, &loader, nullptr) == SQLITE_OK) {
        sqlite3_finalize(loader);
        fail("extensions can be loaded from files");
    }
    std::printf("SQLite %s: WAL, a reader beside the writer sees whole commits, serialized, no extension loading\n",
                sqlite3_libversion());
}

void checkMosquitto() {
    if (mosquitto_lib_init() != MOSQ_ERR_SUCCESS) fail("mosquitto_lib_init");
    {
        const std::unique_ptr<mosquitto, DestroyClient> client(mosquitto_new("tickora-check", true, nullptr));
        if (!client) fail("mosquitto_new");
    }
    int major = 0, minor = 0, revision = 0;
    mosquitto_lib_version(&major, &minor, &revision);
    mosquitto_lib_cleanup();
    std::printf("libmosquitto %d.%d.%d: a client object\n", major, minor, revision);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: libraries-check DATABASE\n");
        return 2;
    }
    checkSqlite(argv[1]);
    checkMosquitto();
    return 0;
}
