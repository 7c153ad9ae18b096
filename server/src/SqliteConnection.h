#pragma once
// One SQLite connection with its cache of prepared statements.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// One SQLite connection with a cache of prepared statements. Not thread-safe: one user at a time.
class SqliteConnection {
public:
    // A prepared statement in use; reset and unbound when it goes out of scope.
    class Statement {
    public:
        Statement(sqlite3_stmt* statement, sqlite3* db) : statement_(statement), db_(db) {}
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        ~Statement();

        Statement& bind(int index, std::int64_t value);
        Statement& bind(int index, std::string_view text);
        Statement& bind(int index, std::span<const unsigned char> blob);
        // True while a row is available.
        bool step();
        std::int64_t columnInt(int index) const;
        std::string columnText(int index) const;
        std::string_view columnView(int index) const;

    private:
        void check(int rc) const;
        sqlite3_stmt* statement_;
        sqlite3* db_;
    };

    // Opens the database at `path`; only with `create` is a missing file created.
    explicit SqliteConnection(const std::string& path, bool create = false);
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection();

    void exec(const char* sql);
    // One statement without parameters or rows, prepared once and kept (for statements run again
    // and again, such as BEGIN and COMMIT); fails as exec() does.
    void run(const char* sql);
    Statement prepare(const char* sql);
    int changes() const;
    // False once SQLite has ended the transaction itself (it does on some errors, such as a full disk).
    bool inTransaction() const;

private:
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};
