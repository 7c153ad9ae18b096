/*
 * Creates a database with the server's own init command, starts the server on it, and lets a test
 * alter it through admin commands or read it directly with SQLite.
 */
#include "RealServer.h"

#include <sqlite3.h>

#include <stdexcept>

namespace cascade::test {

RealServer::RealServer(const std::filesystem::path& dir, std::vector<std::string> options)
    : database_((dir / "server.db").string()) {
    // The database must be initialised before the server process opens it; a failure throws, so no
    // test runs without one.
    if (ServerProcess::command({"init", "--db", database_}) != 0)
        throw std::runtime_error("cascade-server init failed");
    options.insert(options.end(), {"--db", database_});
    process_ = std::make_unique<ServerProcess>(options, (dir / "server.log").string());
}

int RealServer::admin(std::vector<std::string> args) const {
    args.insert(args.end(), {"--db", database_});
    return ServerProcess::command(args);
}

std::vector<std::string> RealServer::query(const std::string& sql) const {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    // A failed open or a faulty statement yields an empty list, just like a query without rows.
    if (sqlite3_open_v2(database_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const auto* text = sqlite3_column_text(statement, 0);
                // SQL NULL comes back as an empty string.
                rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

}  // namespace cascade::test
