#include "platform/Settings.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <system_error>

#include "platform/Log.h"

#ifdef __EMSCRIPTEN__
#include "platform/Browser.h"
#endif

namespace cascade {
namespace {

namespace fs = std::filesystem;

#ifdef __EMSCRIPTEN__
// In the browser the file lives in memory and reaches IndexedDB as a whole, copied between two frames after a
// save, with the page's own journal of the whole file in localStorage until the copy is done
// (Browser::persistData). A rollback journal file beside it could only be caught half-way there and replayed
// over a newer store at the next start, so SQLite's journal stays in memory.
constexpr const char* kJournalMode = "memory";
#else
constexpr const char* kJournalMode = "wal";
#endif

constexpr int kBusyTimeoutMs = 2000;
constexpr const char* kTable = "settings";
constexpr const char* kCreateTable =
    "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)";
// Files that SQLite keeps beside a database; they belong to it and move with it.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    return Statement(stmt, &sqlite3_finalize);
}

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

// Errors that say the file itself cannot be read as a database (as opposed to locks, I/O or memory).
bool meansNotADatabase(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Reads the type and value columns of a row; false for a type code or storage this store never writes.
bool valueOfRow(sqlite3_stmt* stmt, Settings::Value& out) {
    if (sqlite3_column_type(stmt, 2) != SQLITE_INTEGER) {
        if (sqlite3_column_int64(stmt, 1) != static_cast<int>(Settings::Type::String) ||
            sqlite3_column_type(stmt, 2) != SQLITE_TEXT)
            return false;
        out = columnText(stmt, 2);
        return true;
    }
    const int64_t v = sqlite3_column_int64(stmt, 2);
    switch (sqlite3_column_int64(stmt, 1)) {
        case static_cast<int>(Settings::Type::Int):
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
            out = static_cast<int>(v);
            return true;
        case static_cast<int>(Settings::Type::Long):
            out = v;
            return true;
        case static_cast<int>(Settings::Type::Bool):
            out = v != 0;
            return true;
        default:
            return false;
    }
}

int bindValue(sqlite3_stmt* stmt, const Settings::Value& value) {
    // The variant's alternatives are in the order of Settings::Type, so the index is the stored type code.
    int rc = sqlite3_bind_int(stmt, 2, static_cast<int>(value.index()));
    if (rc != SQLITE_OK) return rc;
    if (const auto* v = std::get_if<int>(&value)) return sqlite3_bind_int(stmt, 3, *v);
    if (const auto* v = std::get_if<int64_t>(&value)) return sqlite3_bind_int64(stmt, 3, *v);
    if (const auto* v = std::get_if<bool>(&value)) return sqlite3_bind_int(stmt, 3, *v ? 1 : 0);
    const auto& text = std::get<std::string>(value);
    return sqlite3_bind_text64(stmt, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

int bindKey(sqlite3_stmt* stmt, const std::string& key) {
    return sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
}

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Runs a one-row pragma and returns its text (empty on failure, with rc set).
std::string pragmaText(sqlite3* db, const char* sql, int& rc) {
    Statement stmt = prepare(db, sql);
    if (!stmt) {
        rc = sqlite3_errcode(db);
        return {};
    }
    rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) return {};
    rc = SQLITE_OK;
    return columnText(stmt.get(), 0);
}

template <typename T>
const T* findValue(const std::map<std::string, Settings::Value>& values, const std::string& key) {
    const auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

bool pathExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// A path as the path part of an SQLite file: URI (the characters that end or escape it percent-encoded).
std::string uriPath(const fs::path& path) {
    std::string out;
    for (const char c : utf8(fs::absolute(path))) {
        if (c == '%' || c == '?' || c == '#') {
            static const char* const digits = "0123456789ABCDEF";
            out += '%';
            out += digits[static_cast<unsigned char>(c) >> 4];
            out += digits[c & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

fs::path withSuffix(const fs::path& path, const std::string& suffix) {
    fs::path out = path;
    out += suffix;
    return out;
}

// Errors of the file, its locks, the disk or the memory, which a later save may not meet again.
bool isPassingTrouble(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_READONLY:
        case SQLITE_INTERRUPT:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_PROTOCOL:
            return true;
        default:
            return false;
    }
}

// An SQL name (a table's or a column's) in double quotes, so that no name can end the statement.
std::string quotedName(const std::string& name) {
    std::string out = "\"";
    for (const char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// A value as a row keeps it: an integer or a text.
Settings::Value rowValue(const Settings::Value& value) {
    if (const auto* v = std::get_if<int>(&value)) return static_cast<int64_t>(*v);
    if (const auto* v = std::get_if<bool>(&value)) return static_cast<int64_t>(*v ? 1 : 0);
    return value;
}

int bindRowValue(sqlite3_stmt* stmt, int index, const Settings::Value& value) {
    if (const auto* v = std::get_if<int64_t>(&value)) return sqlite3_bind_int64(stmt, index, *v);
    const auto& text = std::get<std::string>(value);
    return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// The column names of a table, in order; empty when there is no such table.
int tableColumns(sqlite3* db, const std::string& table, std::vector<std::string>& names) {
    names.clear();
    Statement columns = prepare(db, ("PRAGMA table_info(" + quotedName(table) + ")").c_str());
    if (!columns) return sqlite3_errcode(db);
    int rc;
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) names.push_back(columnText(columns.get(), 1));
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::vector<std::string> expectedColumns(const Settings::RowTable& table) {
    std::vector<std::string> names{"id"};
    names.insert(names.end(), table.columns.begin(), table.columns.end());
    return names;
}

// Whether a change made to the rows removes this row.
bool removes(const std::string& column, const Settings::Value& value, const Settings::RowTable& table,
             const Settings::Row& row) {
    if (column.empty()) return true;
    const auto at = std::find(table.columns.begin(), table.columns.end(), column);
    const auto index = static_cast<size_t>(at - table.columns.begin());
    return at != table.columns.end() && index < row.size() && row[index] && *row[index] == value;
}

// Makes the table when it is missing, and renames a table of that name with other columns aside first.
int prepareTable(sqlite3* db, const Settings::RowTable& table) {
    std::vector<std::string> names;
    int rc = tableColumns(db, table.name, names);
    if (rc != SQLITE_OK) return rc;
    if (names == expectedColumns(table)) return SQLITE_OK;
    if (!names.empty()) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::system_clock::now().time_since_epoch());
        std::string aside = table.name + "_broken_" + std::to_string(seconds.count());
        std::vector<std::string> taken;
        for (int n = 2;; ++n) {
            rc = tableColumns(db, aside, taken);
            if (rc != SQLITE_OK) return rc;
            if (taken.empty()) break;
            aside = table.name + "_broken_" + std::to_string(seconds.count()) + "-" + std::to_string(n);
        }
        rc = exec(db, ("ALTER TABLE " + quotedName(table.name) + " RENAME TO " + quotedName(aside)).c_str());
        if (rc != SQLITE_OK) return rc;
        Log::error("Settings: the table " + table.name + " had other columns; renamed it to " + aside);
    }
    std::string create = "CREATE TABLE " + quotedName(table.name) + " (id INTEGER PRIMARY KEY";
    for (const std::string& column : table.columns) create += ", " + quotedName(column);
    return exec(db, (create + ")").c_str());
}

}  // namespace

Settings& Settings::instance() {
    static Settings settings;
    return settings;
}

Settings::~Settings() {
    close();
}

bool Settings::open(const std::filesystem::path& file) {
    close();
    file_ = file;
    memoryOnlyReported_ = false;
    rows_.clear();
    if (file.empty()) {
        Log::error("Settings: no store file given; settings are kept in memory only");
        memoryOnlyReported_ = true;
        return false;
    }
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);

    std::string problem;
    Attempt attempt = attach(problem);
    if (attempt == Attempt::NotAStore) {
        const std::optional<fs::path> aside = moveAside();
        if (!aside) {
            Log::error("Settings: " + utf8(file) + " is not a readable store (" + problem +
                       ") and could not be moved aside; settings are kept in memory only");
            memoryOnlyReported_ = true;
            return false;
        }
        Log::error("Settings: " + utf8(file) + " is not a readable store (" + problem + "); moved it to " +
                   utf8(*aside) + " and started an empty store");
        attempt = attach(problem);
    }
    if (attempt == Attempt::ReadOnly) {
        Log::error("Settings: " + utf8(file) + " is read-only (" + problem +
                   "); its settings are used, but changes cannot be saved");
        memoryOnlyReported_ = true;
        return false;
    }
    if (attempt != Attempt::Opened) {
        Log::error("Settings: cannot open " + utf8(file) + " (" + problem +
                   "); settings are kept in memory only");
        memoryOnlyReported_ = true;
        return false;
    }
    return true;
}

Settings::Attempt Settings::attach(std::string& problem) {
    problem.clear();
    std::error_code ec;
    if (pathExists(file_) && !fs::is_regular_file(file_, ec)) {
        problem = "not a regular file";
        return Attempt::NotAStore;
    }
    // The store holds the device identity, so a new file is readable by its owner only (SQLite gives its
    // journal files the same permissions). O_EXCL makes it only where nothing is: a store that another
    // process made and filled meanwhile is left as it is.
    const int created = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (created >= 0) ::close(created);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(utf8(file_).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        problem = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return meansNotADatabase(rc) ? Attempt::NotAStore : attachReadOnly(problem);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Everything up to the loaded rows only reads, and closing does not checkpoint, so a file found broken
    // (and its write-ahead log) is moved aside as it was.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    std::map<std::string, Value> loaded;
    bool hasTable = false;
    const Attempt read = load(db, loaded, hasTable, problem);
    if (read != Attempt::Opened || sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close_v2(db);
        // A failure that says nothing about the file may be a folder or file without write access.
        if (read == Attempt::Failed) return attachReadOnly(problem);
        if (read == Attempt::NotAStore) return read;
        problem = "the file is write-protected";
        keep(std::move(loaded));
        return Attempt::ReadOnly;
    }

    if (pragmaText(db, (std::string("PRAGMA journal_mode=") + kJournalMode).c_str(), rc) != kJournalMode)
        Log::warning("Settings: " + utf8(file_) + " stays in rollback-journal mode");
    if (exec(db, "PRAGMA synchronous=FULL") != SQLITE_OK)
        Log::warning(std::string("Settings: cannot set full sync: ") + sqlite3_errmsg(db));
    if (!hasTable && exec(db, kCreateTable) != SQLITE_OK) {
        problem = sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        return Attempt::Failed;
    }

    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    db_ = db;
    keep(std::move(loaded));
    return Attempt::Opened;
}

Settings::Attempt Settings::attachReadOnly(std::string& problem) {
    if (!pathExists(file_)) return Attempt::Failed;
    // Reading a store in write-ahead-log mode needs a shared-memory file beside it, which a read-only folder
    // cannot get; there, a store with no log waiting beside it is read as the file holds it (nothing can
    // write to it in that mode without the shared-memory file either).
    const fs::path folder = fs::absolute(file_).parent_path();
    const bool asOnDiskAllowed = access(folder.c_str(), W_OK) != 0 && !pathExists(withSuffix(file_, "-wal"));
    for (const bool asOnDisk : {false, true}) {
        if (asOnDisk && !asOnDiskAllowed) break;
        const std::string name = asOnDisk ? "file:" + uriPath(file_) + "?immutable=1" : utf8(file_);
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(name.c_str(), &db,
                                       SQLITE_OPEN_READONLY | (asOnDisk ? SQLITE_OPEN_URI : 0), nullptr);
        std::map<std::string, Value> loaded;
        bool hasTable = false;
        std::string readProblem;
        const Attempt read = rc == SQLITE_OK ? load(db, loaded, hasTable, readProblem) : Attempt::Failed;
        sqlite3_close_v2(db);
        if (read == Attempt::Opened) {
            keep(std::move(loaded));
            return Attempt::ReadOnly;
        }
        if (read == Attempt::NotAStore) {
            // Broken, but it cannot be moved aside: left as it is.
            problem += "; reading it: " + readProblem;
            return Attempt::Failed;
        }
    }
    return Attempt::Failed;
}

Settings::Attempt Settings::load(sqlite3* db, std::map<std::string, Value>& loaded, bool& hasTable,
                                 std::string& problem) {
    const auto fail = [&](int rc) {
        problem = sqlite3_errmsg(db);
        return meansNotADatabase(rc) ? Attempt::NotAStore : Attempt::Failed;
    };
    int rc = SQLITE_OK;
    const std::string check = pragmaText(db, "PRAGMA quick_check", rc);
    if (rc != SQLITE_OK) return fail(rc);
    if (check != "ok") {
        problem = "integrity check: " + check;
        return Attempt::NotAStore;
    }
    rc = readShape(db, hasTable, problem);
    if (rc != SQLITE_OK) return fail(rc);
    if (!problem.empty()) return Attempt::NotAStore;
    if (hasTable) {
        rc = readRows(db, loaded);
        if (rc != SQLITE_OK) return fail(rc);
    }
    return Attempt::Opened;
}

void Settings::keep(std::map<std::string, Value> loaded) {
    // Writes made before the file was opened win over what it holds.
    if (clearAll_) loaded.clear();
    for (const auto& [key, change] : pending_) {
        if (change)
            loaded[key] = *change;
        else
            loaded.erase(key);
    }
    values_ = std::move(loaded);
}

int Settings::readShape(sqlite3* db, bool& hasTable, std::string& problem) {
    Statement objects = prepare(db, "SELECT name, type FROM sqlite_schema");
    if (!objects) return sqlite3_errcode(db);
    int count = 0;
    int rc;
    while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW) {
        ++count;
        if (columnText(objects.get(), 0) == kTable) {
            if (columnText(objects.get(), 1) != "table") problem = "\"settings\" is not a table";
            hasTable = true;
        }
    }
    if (rc != SQLITE_DONE) return rc;
    // An empty database is a new store; one holding anything else is someone else's file.
    if (!hasTable) {
        if (count > 0) problem = "no settings table";
        return SQLITE_OK;
    }
    if (!problem.empty()) return SQLITE_OK;

    Statement columns = prepare(db, "PRAGMA table_info(settings)");
    if (!columns) return sqlite3_errcode(db);
    std::string shape;
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
        shape += columnText(columns.get(), 1);
        shape += sqlite3_column_int(columns.get(), 5) ? "*," : ",";
    }
    if (rc != SQLITE_DONE) return rc;
    if (shape != "key*,type,value,") problem = "the settings table has columns " + shape;
    return SQLITE_OK;
}

int Settings::readRows(sqlite3* db, std::map<std::string, Value>& values) {
    Statement rows = prepare(db, "SELECT key, type, value FROM settings");
    if (!rows) return sqlite3_errcode(db);
    int ignored = 0;
    int rc;
    Value value;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        if (valueOfRow(rows.get(), value))
            values[columnText(rows.get(), 0)] = std::move(value);
        else
            ++ignored;
    }
    if (rc != SQLITE_DONE) return rc;
    if (ignored > 0)
        Log::warning("Settings: ignored " + std::to_string(ignored) +
                     " stored value(s) of an unknown type in " + utf8(file_));
    return SQLITE_OK;
}

std::optional<std::filesystem::path> Settings::moveAside() const {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    const std::string stamp = ".broken-" + std::to_string(seconds.count());
    // Never overwrite an earlier broken file, nor a companion of one.
    fs::path target = withSuffix(file_, stamp);
    const auto taken = [](const fs::path& candidate) {
        if (pathExists(candidate)) return true;
        for (const char* suffix : kCompanionSuffixes)
            if (pathExists(withSuffix(candidate, suffix))) return true;
        return false;
    };
    for (int n = 2; taken(target); ++n) target = withSuffix(file_, stamp + "-" + std::to_string(n));

    std::error_code ec;
    fs::rename(file_, target, ec);
    if (ec) return std::nullopt;
    // A stale journal left beside a new store would be applied to it, so the move fails without them.
    for (const char* suffix : kCompanionSuffixes) {
        const fs::path companion = withSuffix(file_, suffix);
        if (!pathExists(companion)) continue;
        fs::rename(companion, withSuffix(target, suffix), ec);
        if (ec) {
            Log::error("Settings: cannot move " + utf8(companion) + ": " + ec.message());
            return std::nullopt;
        }
    }
    return target;
}

void Settings::close() {
    if (!db_) return;
    if (!save()) Log::error("Settings: closing " + utf8(file_) + " with unsaved changes kept in memory only");
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

int Settings::getInt(const std::string& key, int defaultValue) const {
    const int* v = findValue<int>(values_, key);
    return v ? *v : defaultValue;
}

int64_t Settings::getLong(const std::string& key, int64_t defaultValue) const {
    const int64_t* v = findValue<int64_t>(values_, key);
    return v ? *v : defaultValue;
}

bool Settings::getBool(const std::string& key, bool defaultValue) const {
    const bool* v = findValue<bool>(values_, key);
    return v ? *v : defaultValue;
}

std::string Settings::getString(const std::string& key, const std::string& defaultValue) const {
    const std::string* v = findValue<std::string>(values_, key);
    return v ? *v : defaultValue;
}

bool Settings::hasKey(const std::string& key) const {
    return values_.count(key) > 0;
}

void Settings::setInt(const std::string& key, int value) {
    setValue(key, value);
}
void Settings::setLong(const std::string& key, int64_t value) {
    setValue(key, value);
}
void Settings::setBool(const std::string& key, bool value) {
    setValue(key, value);
}
void Settings::setString(const std::string& key, const std::string& value) {
    setValue(key, value);
}

void Settings::addToInt(const std::string& key, int amount) {
    const int64_t sum = static_cast<int64_t>(getInt(key)) + amount;
    setInt(key, static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max())));
}

void Settings::setValue(const std::string& key, Value value) {
    values_[key] = value;
    pending_[key] = std::move(value);
}

void Settings::deleteKey(const std::string& key) {
    values_.erase(key);
    pending_[key] = std::nullopt;
}

void Settings::deleteAll() {
    values_.clear();
    pending_.clear();
    clearAll_ = true;
}

bool Settings::save() {
    if (!hasPendingChanges()) return true;
    if (!db_) {
        // Said once: at the opening that left the store in memory, or at the first save.
        if (!memoryOnlyReported_)
            Log::error("Settings: no store file is open; changes are kept in memory only");
        memoryOnlyReported_ = true;
        return false;
    }
    std::string reason;
    int rc = writePending(reason);
    if (rc != SQLITE_OK) {
        if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
        // Rows that cannot be written must not hold the settings back: when the statement itself failed (not
        // the file, its lock or the disk) and the settings alone can be saved, the rows are the trouble, and
        // they are given up.
        if (!rowChanges_.empty() && !isPassingTrouble(rc)) {
            std::vector<RowChange> rowChanges = std::move(rowChanges_);
            rowChanges_.clear();
            // On success the reason stays the rows'; on failure it becomes the settings' own.
            rc = writePending(reason);
            if (rc == SQLITE_OK) {
                for (const RowChange& change : rowChanges) rows_.erase(change.table.name);
                Log::error("Settings: writing rows to " + utf8(file_) + " failed (" + reason + "); " +
                           std::to_string(rowChanges.size()) + " row change(s) dropped");
                pending_.clear();
                clearAll_ = false;
#ifdef __EMSCRIPTEN__
                Browser::persistData(utf8(file_));
#endif
                return false;
            }
            if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
            rowChanges_ = std::move(rowChanges);
        }
        Log::error("Settings: saving " + utf8(file_) + " failed (" + reason + "); the changes stay pending");
        return false;
    }
    pending_.clear();
    clearAll_ = false;
    rowChanges_.clear();
#ifdef __EMSCRIPTEN__
    Browser::persistData(utf8(file_));
#endif
    return true;
}

int Settings::writePending(std::string& reason) {
    // The reason is read at the failure: finalizing a statement that ran clears the connection's error.
    const auto failed = [&](int rc) {
        reason = sqlite3_errmsg(db_);
        return rc;
    };
    int rc = exec(db_, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return failed(rc);
    if (clearAll_) {
        rc = exec(db_, "DELETE FROM settings");
        if (rc != SQLITE_OK) return failed(rc);
    }

    Statement upsert =
        prepare(db_,
                "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3) "
                "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value");
    Statement remove = prepare(db_, "DELETE FROM settings WHERE key = ?1");
    if (!upsert || !remove) return failed(sqlite3_errcode(db_));
    for (const auto& [key, change] : pending_) {
        sqlite3_stmt* stmt = change ? upsert.get() : remove.get();
        sqlite3_reset(stmt);
        rc = bindKey(stmt, key);
        if (rc == SQLITE_OK && change) rc = bindValue(stmt, *change);
        if (rc != SQLITE_OK) return failed(rc);
        rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) return failed(rc);
    }
    rc = writeRowChanges();
    if (rc != SQLITE_OK) return failed(rc);
    rc = exec(db_, "COMMIT");
    return rc == SQLITE_OK ? rc : failed(rc);
}

int Settings::writeRowChanges() {
    std::vector<std::string> prepared;
    for (const RowChange& change : rowChanges_) {
        const RowTable& table = change.table;
        if (std::find(prepared.begin(), prepared.end(), table.name) == prepared.end()) {
            const int rc = prepareTable(db_, table);
            if (rc != SQLITE_OK) return rc;
            prepared.push_back(table.name);
        }
        std::string sql;
        if (change.add) {
            std::string columns, places;
            for (size_t i = 0; i < table.columns.size(); ++i) {
                columns += (i ? ", " : "") + quotedName(table.columns[i]);
                places += (i ? ", ?" : "?") + std::to_string(i + 1);
            }
            sql = "INSERT INTO " + quotedName(table.name) + " (" + columns + ") VALUES (" + places + ")";
        } else {
            sql = "DELETE FROM " + quotedName(table.name);
            if (!change.column.empty()) sql += " WHERE " + quotedName(change.column) + " = ?1";
        }
        Statement stmt = prepare(db_, sql.c_str());
        if (!stmt) return sqlite3_errcode(db_);
        int rc = SQLITE_OK;
        if (change.add) {
            for (size_t i = 0; i < change.values.size() && rc == SQLITE_OK; ++i)
                rc = bindRowValue(stmt.get(), static_cast<int>(i + 1), change.values[i]);
        } else if (!change.column.empty()) {
            rc = bindRowValue(stmt.get(), 1, change.value);
        }
        if (rc != SQLITE_OK) return rc;
        rc = sqlite3_step(stmt.get());
        if (rc != SQLITE_DONE) return rc;
    }
    return SQLITE_OK;
}

std::vector<Settings::Row>& Settings::loadedRows(const RowTable& table) {
    const auto found = rows_.find(table.name);
    if (found != rows_.end()) return found->second;
    std::vector<Row>& rows = rows_[table.name];
    if (db_) {
        std::vector<std::string> names;
        int rc = tableColumns(db_, table.name, names);
        if (rc == SQLITE_OK && !names.empty() && names != expectedColumns(table)) {
            Log::error("Settings: the table " + table.name + " in " + utf8(file_) +
                       " has other columns; its rows are not read, and it is renamed aside at the next save");
        } else if (rc == SQLITE_OK && !names.empty()) {
            std::string columns;
            for (size_t i = 0; i < table.columns.size(); ++i)
                columns += (i ? ", " : "") + quotedName(table.columns[i]);
            Statement select = prepare(
                db_, ("SELECT " + columns + " FROM " + quotedName(table.name) + " ORDER BY id").c_str());
            rc = select ? SQLITE_OK : sqlite3_errcode(db_);
            while (select && (rc = sqlite3_step(select.get())) == SQLITE_ROW) {
                Row row(table.columns.size());
                for (size_t i = 0; i < row.size(); ++i) {
                    const int column = static_cast<int>(i);
                    const int type = sqlite3_column_type(select.get(), column);
                    if (type == SQLITE_INTEGER)
                        row[i] = static_cast<int64_t>(sqlite3_column_int64(select.get(), column));
                    else if (type == SQLITE_TEXT)
                        row[i] = columnText(select.get(), column);
                }
                rows.push_back(std::move(row));
            }
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        if (rc != SQLITE_OK) {
            Log::error("Settings: cannot read the table " + table.name + " (" + sqlite3_errmsg(db_) + ")");
            rows.clear();
        }
    }
    // Changes made before the rows were read (before the file was opened) apply over them.
    for (const RowChange& change : rowChanges_) {
        if (change.table.name != table.name) continue;
        if (change.add) {
            rows.emplace_back(change.values.begin(), change.values.end());
        } else {
            std::erase_if(rows,
                          [&](const Row& row) { return removes(change.column, change.value, table, row); });
        }
    }
    return rows;
}

const std::vector<Settings::Row>& Settings::rows(const RowTable& table) {
    return loadedRows(table);
}

void Settings::addRow(const RowTable& table, const std::vector<Value>& values) {
    std::vector<Row>& rows = loadedRows(table);
    RowChange change{table, true, {}, {}, {}};
    change.values.resize(table.columns.size(), int64_t{0});
    for (size_t i = 0; i < values.size() && i < change.values.size(); ++i)
        change.values[i] = rowValue(values[i]);
    rows.emplace_back(change.values.begin(), change.values.end());
    rowChanges_.push_back(std::move(change));
}

void Settings::removeRows(const RowTable& table, const std::string& column, const Value& value) {
    std::vector<Row>& rows = loadedRows(table);
    const Value kept = rowValue(value);
    std::erase_if(rows, [&](const Row& row) { return removes(column, kept, table, row); });
    rowChanges_.push_back({table, false, {}, column, kept});
}

std::vector<Settings::Entry> Settings::entries() const {
    std::vector<Entry> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_) out.push_back({key, value});
    return out;
}

}  // namespace cascade
