#pragma once
// Stored settings: one typed key-value store (int, long, bool, string) kept in an SQLite file, and beside it
// tables of rows for records kept by the many (one row per game played, say).
// Writes are held in memory until save(); a save is one transaction, so a crash or a kill in the middle
// leaves either the previous or the new content on disk, never a mix.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace cascade {

class Settings {
public:
    enum class Type { Int, Long, Bool, String };
    using Value = std::variant<int, int64_t, bool, std::string>;
    struct Entry {
        std::string key;
        Value value;
    };

    // The store of the app (the one the game and the driver use).
    static Settings& instance();

    Settings() = default;
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Opens (creating when missing) the store file. A file that cannot be read as a store is renamed aside
    // (same folder, name + ".broken-<unix seconds>"), the rename is logged, and the store starts empty. A
    // store that can be read but not written (a read-only folder or file) is read, and the changes are kept
    // in memory. Returns false when the store works in memory only; that is logged once (here, or at the
    // first save when no file was ever opened).
    bool open(const std::filesystem::path& file);
    // Saves pending writes and closes the file.
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Reads: a key never written, or written with another type, reads as the given default.
    int getInt(const std::string& key, int defaultValue = 0) const;
    int64_t getLong(const std::string& key, int64_t defaultValue = 0) const;
    bool getBool(const std::string& key, bool defaultValue = false) const;
    std::string getString(const std::string& key, const std::string& defaultValue = {}) const;
    bool hasKey(const std::string& key) const;

    // Writes go to memory; save() makes them durable. A write replaces the key's value and type.
    void setInt(const std::string& key, int value);
    void setLong(const std::string& key, int64_t value);
    void setBool(const std::string& key, bool value);
    void setString(const std::string& key, const std::string& value);
    // Adds to a stored int (0 when never written), staying at the int limits instead of overflowing.
    void addToInt(const std::string& key, int amount);
    void deleteKey(const std::string& key);
    void deleteAll();

    // Writes every change since the last save in one transaction. Returns false (and logs) on failure;
    // the changes then stay pending for the next save.
    bool save();
    bool hasPendingChanges() const { return !pending_.empty() || clearAll_ || !rowChanges_.empty(); }

    // Every key with its current value (pending writes included), in key order.
    std::vector<Entry> entries() const;

    // ---- tables of rows, in the same file. A table is named and shaped by its caller; the store adds an
    // "id" column that keeps the rows in the order they were added. A table of that name found with other
    // columns is someone else's: it is renamed aside (name + "_broken_<unix seconds>"), logged, and a new one
    // begins. deleteAll() leaves the tables alone.
    struct RowTable {
        std::string name;
        std::vector<std::string> columns;
    };
    // A cell as stored: an integer (int64_t) or a text; nullopt for a NULL, a real number or a blob, which
    // this store never writes.
    using Cell = std::optional<Value>;
    using Row = std::vector<Cell>;
    // Every row of the table, oldest first, pending changes included; read from the file at the first use
    // and kept in memory afterwards. A missing table has no rows; an unreadable one is logged and has none.
    const std::vector<Row>& rows(const RowTable& table);
    // Adds a row, one value per column (ints and bools are kept as integers); written by the next save(),
    // in the same transaction as the settings' changes.
    void addRow(const RowTable& table, const std::vector<Value>& values);
    // Removes the rows whose column holds the value, or every row when no column is given, at the next
    // save().
    void removeRows(const RowTable& table, const std::string& column = {}, const Value& value = {});

private:
    // What opening the file found: a usable store, a store that can only be read, a file that is not a
    // store, or a failure (locks, I/O, permissions) that says nothing about the file.
    enum class Attempt { Opened, ReadOnly, NotAStore, Failed };

    Attempt attach(std::string& problem);
    // Reads the store through a read-only connection; ReadOnly with its values kept, or Failed.
    Attempt attachReadOnly(std::string& problem);
    // Checks the integrity and the shape of an open connection's store and reads its rows.
    Attempt load(sqlite3* db, std::map<std::string, Value>& loaded, bool& hasTable, std::string& problem);
    // Takes loaded values as the current ones, with the changes made before opening applied over them.
    void keep(std::map<std::string, Value> loaded);
    // Checks the tables; sets problem when the database is not shaped like a store.
    int readShape(sqlite3* db, bool& hasTable, std::string& problem);
    int readRows(sqlite3* db, std::map<std::string, Value>& values);
    // Renames the file and its journal files to a free name + ".broken-<unix seconds>"; nullopt on failure.
    std::optional<std::filesystem::path> moveAside() const;
    // Writes every pending change in one transaction; on failure returns the code with SQLite's reason.
    int writePending(std::string& reason);
    void setValue(const std::string& key, Value value);
    // The rows kept in memory for a table, read from the file the first time.
    std::vector<Row>& loadedRows(const RowTable& table);
    int writeRowChanges();

    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    std::map<std::string, Value> values_;
    // Keys written since the last save; nullopt marks a deletion.
    std::map<std::string, std::optional<Value>> pending_;
    bool clearAll_ = false;
    // Whether the log already says that changes are kept in memory only.
    bool memoryOnlyReported_ = false;
    // The rows of the tables used so far, by table name.
    std::map<std::string, std::vector<Row>> rows_;
    // Row changes since the last save, in order: an added row, or a removal (by column value, or of all).
    struct RowChange {
        RowTable table;
        bool add = true;
        std::vector<Value> values;  // an added row's values
        std::string column;         // a removal's column, empty for every row
        Value value;                // the value the removal's column holds
    };
    std::vector<RowChange> rowChanges_;
};

}  // namespace cascade
