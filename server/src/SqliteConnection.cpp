// One SQLite connection with its cache of prepared statements.

#include "SqliteConnection.h"

#include <sqlite3.h>

#include <stdexcept>

namespace {

// Wraps one SQLite handle and turns its error codes into std::runtime_error. prepare() looks the
// SQL text up in a map and compiles it on first use; the Statement it returns borrows the compiled
// one and resets it on destruction. A caller therefore binds, steps and reads columns within one
// scope. Two Statements of the same SQL must not be alive together on a connection, as they would
// share one cursor, and none may outlive the connection.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error("sqlite: " + what + ": " +
                             (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

SqliteConnection::Statement::~Statement() {
    // sqlite3_reset() returns the error of the last step again; step() has already thrown for it,
    // so the result is not looked at.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

void SqliteConnection::Statement::check(int rc) const {
    if (rc != SQLITE_OK) fail(db_, "bind");
}

SqliteConnection::Statement& SqliteConnection::Statement::bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(statement_, index, value));
    return *this;
}

SqliteConnection::Statement& SqliteConnection::Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go away before
    // step().
    check(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

SqliteConnection::Statement& SqliteConnection::Statement::bind(int index,
                                                               std::span<const unsigned char> blob) {
    check(sqlite3_bind_blob64(statement_, index, blob.data(), blob.size(), SQLITE_TRANSIENT));
    return *this;
}

bool SqliteConnection::Statement::step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "step");
}

std::int64_t SqliteConnection::Statement::columnInt(int index) const {
    return sqlite3_column_int64(statement_, index);
}

std::string SqliteConnection::Statement::columnText(int index) const {
    return std::string(columnView(index));
}

// The view points into SQLite's memory and lasts until the next step() or the reset; columnText()
// copies instead. NULL reads as empty. The text is fetched before its length, because fetching it
// may convert the value.
std::string_view SqliteConnection::Statement::columnView(int index) const {
    const auto* text = sqlite3_column_text(statement_, index);
    if (text == nullptr) return {};
    return {reinterpret_cast<const char*>(text),
            static_cast<std::size_t>(sqlite3_column_bytes(statement_, index))};
}

SqliteConnection::SqliteConnection(const std::string& path, bool create) {
    // SQLite counts the memory it holds under one process-wide mutex on every allocation and
    // free, which every connection (the writer and each reader on its network thread) then takes
    // many times per statement. Nothing here reads those counts, so they are switched off; this
    // must happen before SQLite first initialises, and is refused harmlessly after.
    static const bool uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    static_cast<void>(uncounted);
    // NOMUTEX leaves out the handle's own lock, which is why one thread at a time may use it.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still yield a handle. Its message is copied before the handle is
        // closed, which must happen here because a throwing constructor runs no destructor.
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("sqlite: cannot open " + path + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
}

SqliteConnection::~SqliteConnection() {
    // Statements go first: sqlite3_close() refuses a handle that still has some.
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
}

void SqliteConnection::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(std::string("sqlite: ") + message + " in: " + sql);
    }
}

void SqliteConnection::run(const char* sql) {
    auto statement = prepare(sql);
    try {
        while (statement.step()) {
        }
    } catch (const std::runtime_error&) {
        // The statement is not yet reset here, so the handle still holds the message of the failed
        // step.
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_) + " in: " + sql);
    }
}

SqliteConnection::Statement SqliteConnection::prepare(const char* sql) {
    auto it = statements_.find(std::string_view(sql));
    if (it == statements_.end()) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            fail(db_, std::string("prepare ") + sql);
        }
        it = statements_.emplace(sql, statement).first;
    }
    return Statement(it->second, db_);
}

int SqliteConnection::changes() const {
    return sqlite3_changes(db_);
}

bool SqliteConnection::inTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}
