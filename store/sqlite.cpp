#include "store/sqlite.h"

#include <filesystem>
#include <sqlite3.h>
#include <system_error>

namespace tickora::store {
namespace {

// What SQLite's "unable to open database file" leaves unsaid when the
// file's folder is the cause: SQLite creates the file, never its folder.
std::string folderProblem(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) return {};
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (status.type() == std::filesystem::file_type::not_found) return " - its folder does not exist";
    if (status.type() == std::filesystem::file_type::regular) return " - its folder is a file";
    return {};
}

}  // namespace

Database::Database(const std::string& path) {
    // The connection lives on one thread: SQLite's own mutex is not needed.
    const int result =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        // A failed open still yields a handle that carries the message.
        std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(result);
        if ((result & 0xff) == SQLITE_CANTOPEN) reason += folderProblem(path);
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError(reason, result);
    }
    sqlite3_extended_result_codes(db_, 1);
}

Database::~Database() {
    // Statements are finalized by their owners first; close_v2 copes with
    // any left over all the same.
    sqlite3_close_v2(db_);
}

void Database::raise(int result) const { throw StoreError(sqlite3_errmsg(db_), result); }

void Database::check(int result) const {
    if (result != SQLITE_OK) raise(result);
}

void Database::execute(const char* sql) { check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)); }

Statement Database::prepare(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                             nullptr));
    return Statement(*this, statement);
}

std::int64_t Database::queryInteger(const char* sql) {
    Statement statement = prepare(sql);
    std::int64_t value = 0;
    if (statement.step()) value = statement.integerAt(0);
    statement.reset();
    return value;
}

std::int64_t Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement::Statement(Statement&& other) noexcept : db_(other.db_), statement_(other.statement_) {
    other.statement_ = nullptr;
}

Statement& Statement::bind(int index, double value) {
    db_->check(sqlite3_bind_double(statement_, index, value));
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    db_->check(sqlite3_bind_int64(statement_, index, value));
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    db_->check(sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bindNull(int index) {
    db_->check(sqlite3_bind_null(statement_, index));
    return *this;
}

bool Statement::step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) {
        sqlite3_reset(statement_);
        return false;
    }
    const StoreError error(sqlite3_errmsg(db_->handle()), result);
    sqlite3_reset(statement_);
    throw error;
}

void Statement::reset() { sqlite3_reset(statement_); }

std::int64_t Statement::integerAt(int column) const { return sqlite3_column_int64(statement_, column); }

double Statement::realAt(int column) const { return sqlite3_column_double(statement_, column); }

std::string Statement::textAt(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
}

bool Statement::isNullAt(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

Transaction::~Transaction() {
    // A failed statement may have rolled back already; the result is moot.
    if (!done_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    db_.execute("COMMIT");
    done_ = true;
}

}  // namespace tickora::store
