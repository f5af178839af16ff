#pragma once
// RAII over SQLite's connection and statement handles; every failed call
// becomes a StoreError carrying SQLite's own message.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tickora::store {

// SQLite's message of a failed call ("database or disk is full"), with its
// result code.
class StoreError : public std::runtime_error {
public:
    StoreError(const std::string& reason, int code) : std::runtime_error(reason), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

class Statement;

// One connection. Opening creates the file when it is missing.
class Database {
public:
    explicit Database(const std::string& path);
    ~Database();
    // Statements keep the connection's address: move it only before any.
    Database(Database&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
    Database& operator=(Database&&) = delete;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs statements that return nothing the caller reads.
    void execute(const char* sql);
    Statement prepare(std::string_view sql);
    // The first column of the statement's first row as an integer (0 when
    // there is no row).
    std::int64_t queryInteger(const char* sql);
    std::int64_t lastInsertRowId() const;

    // Raises the connection's last error unless `result` is SQLITE_OK.
    void check(int result) const;
    [[noreturn]] void raise(int result) const;
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// A prepared statement, reset after each step() that ends its rows.
class Statement {
public:
    Statement(const Database& db, sqlite3_stmt* statement) : db_(&db), statement_(statement) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;

    // Parameters are numbered from 1.
    Statement& bind(int index, double value);
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view value);
    Statement& bindNull(int index);
    // True while there is a row to read; false when done (the statement is
    // then reset for its next run).
    bool step();
    // Runs a statement that returns no rows.
    void run() {
        while (step()) {}
    }
    void reset();

    std::int64_t integerAt(int column) const;
    double realAt(int column) const;
    std::string textAt(int column) const;
    bool isNullAt(int column) const;

private:
    const Database* db_;
    sqlite3_stmt* statement_;
};

// A transaction that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Database& db, const char* begin = "BEGIN IMMEDIATE") : db_(db) { db_.execute(begin); }
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Database& db_;
    bool done_ = false;
};

}  // namespace tickora::store
