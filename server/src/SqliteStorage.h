#pragma once
// The SQLite implementation of Storage: schema, WAL journal, one writer connection and a reader pool.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SessionCache.h"
#include "SqliteConnection.h"
#include "Storage.h"

// Storage in one SQLite file in WAL mode. One connection writes; readers take connections from a
// pool. The writer commits without a flush (synchronous=NORMAL), and syncCommitted() flushes the
// write-ahead log, which holds every committed transaction in commit order: after it, each batch
// committed before it survives a crash or power loss.
class SqliteStorage : public Storage {
public:
    enum class Opening {
        // Creates the file when missing (init, the only way a database comes to be).
        create,
        // The file must exist and hold the schema (the admin commands, which may run beside a server).
        existing,
        // As existing, and for the life of this object: holds an exclusive lock on the file, so that
        // a second server refuses to start on it, and watches that the path still names the open
        // file; once it does not (deleted, replaced), every read and write throws Unavailable.
        serving,
    };

    // Opens the database at `path` and brings its schema up to date. Throws std::runtime_error
    // with a message for the operator when the file is missing, not a database of this server, or
    // (serving) locked by another server.
    SqliteStorage(const std::string& path, Opening opening);
    ~SqliteStorage() override;

    std::optional<Account> findAccount(std::string_view userName) override;
    std::optional<Session> findSession(std::span<const unsigned char> tokenHash) override;
    VersionData versionData(const VersionData& fallback) override;
    Counts counts(std::int64_t now) override;
    void forEachScore(std::size_t part, std::size_t parts,
                      const std::function<void(Score&&)>& visit) override;

    void beginBatch() override;
    void commitBatch() override;
    void syncCommitted() override;
    bool durableOnCommit() const override { return false; }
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

    // Throws Unavailable as checkFileInPlace() does, looking at the file at most once a second.
    void checkReadable();
    Lease reader();
    std::unique_ptr<SqliteConnection> openConnection(bool create = false) const;
    void lockFile();
    int openWal() const;
    // Throws Unavailable once the path no longer names the file that was opened (serving only),
    // or a flush has failed.
    void checkFileInPlace();

    using Clock = std::chrono::steady_clock;

    std::string path_;
    // The descriptor holding the lock; it must outlive the connections, because closing any
    // descriptor of the file would drop SQLite's own locks on it.
    int lockFd_ = -1;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    std::atomic<bool> fileGone_{false};
    // The write-ahead log, opened apart from SQLite only to flush it: a flush covers the file's
    // data whichever descriptor wrote it. One descriptor per flush running at once, since each
    // open file reports a failed write-back to the next flush made through it.
    std::mutex walMutex_;
    std::vector<int> idleWalFds_;
    // Once a flush has failed, what was committed may not be on disk (and a later flush would not
    // say so): nothing more is read or written.
    std::atomic<bool> flushFailed_{false};
    std::atomic<Clock::rep> nextReadCheck_{0};
    std::unique_ptr<SqliteConnection> writer_;
    std::unique_ptr<SessionCache> sessions_;
    // The batch being written ends sessions (a lock): its commit raises the end count.
    bool batchEndsSessions_ = false;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<SqliteConnection>> idleReaders_;
};
