#pragma once
// Stored settings: one typed key-value store (int, long, bool, string) kept in an SQLite file.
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
    bool hasPendingChanges() const { return !pending_.empty() || clearAll_; }

    // Every key with its current value (pending writes included), in key order.
    std::vector<Entry> entries() const;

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
    int writePending();
    void setValue(const std::string& key, Value value);

    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    std::map<std::string, Value> values_;
    // Keys written since the last save; nullopt marks a deletion.
    std::map<std::string, std::optional<Value>> pending_;
    bool clearAll_ = false;
    // Whether the log already says that changes are kept in memory only.
    bool memoryOnlyReported_ = false;
};

}  // namespace cascade
