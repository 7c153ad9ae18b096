#pragma once
// The SQLite implementation of Storage: schema, WAL journal, one writer connection and a reader pool.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SqliteConnection.h"
#include "Storage.h"

// Storage in one SQLite file: WAL journal, synchronous=FULL so that a committed batch survives a
// crash or power loss. One connection writes; readers take connections from a pool.
class SqliteStorage : public Storage {
public:
    // Opens (creating when missing) the database at `path` and brings its schema up to date.
    explicit SqliteStorage(const std::string& path);

    std::optional<Account> findAccount(std::string_view userName) override;
    std::optional<Session> findSession(std::span<const unsigned char> tokenHash) override;
    VersionData versionData(const VersionData& fallback) override;
    Counts counts(std::int64_t now) override;
    void forEachScore(std::size_t part, std::size_t parts,
                      const std::function<void(Score&&)>& visit) override;

    void beginBatch() override;
    void commitBatch() override;
    void rollbackBatch() override;
    void beginItem() override;
    void endItem(bool keep) override;

    std::optional<std::int64_t> createAccount(std::string_view userName, std::string_view displayName,
                                              std::string_view passwordHash, std::int64_t now) override;
    void createSession(std::span<const unsigned char> tokenHash, std::int64_t playerId,
                       std::int64_t expiresAt, std::int64_t now) override;
    std::int64_t saveScore(const Score& score, std::int64_t now) override;
    bool setLocked(std::string_view userName, bool locked) override;
    void setVersionData(const VersionData& data) override;
    std::int64_t purgeExpiredSessions(std::int64_t now) override;

private:
    // A pooled read connection, handed back when the lease ends.
    class Lease {
    public:
        Lease(SqliteStorage& owner, std::unique_ptr<SqliteConnection> connection)
            : owner_(owner), connection_(std::move(connection)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();
        SqliteConnection* operator->() const { return connection_.get(); }

    private:
        SqliteStorage& owner_;
        std::unique_ptr<SqliteConnection> connection_;
    };

    Lease reader();
    std::unique_ptr<SqliteConnection> openConnection() const;

    std::string path_;
    std::unique_ptr<SqliteConnection> writer_;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<SqliteConnection>> idleReaders_;
};
