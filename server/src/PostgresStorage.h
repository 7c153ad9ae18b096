#pragma once
// The PostgreSQL implementation of Storage, shared by every server process of one game.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PostgresConnection.h"
#include "Storage.h"

// Storage in a PostgreSQL database that several server processes share. One connection writes
// (the commit queue's thread); readers take connections from a pool. Every statement binds its
// values. A commit is answered by PostgreSQL only once it is durable (synchronous_commit stays at
// its default, on), and a batch of queued writes shares one commit. While PostgreSQL cannot be
// reached every read and write throws Unavailable; connections are made again on the next use.
class PostgresStorage : public Storage {
public:
    enum class Opening {
        // Creates the schema, or migrates it to the current version (init).
        create,
        // The schema must be there, at the current version.
        existing,
    };

    // The schema version this build creates and serves.
    static constexpr int schemaVersion = 1;

    // Throws std::runtime_error with a message for the operator (the URL's password hidden) when the
    // database cannot be reached, holds no schema of this server, or one of another version.
    PostgresStorage(const std::string& url, Opening opening);
    ~PostgresStorage() override;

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
    void storeScore(Score& score, std::int64_t now) override;
    bool setLocked(std::string_view userName, bool locked) override;
    void setVersionData(const VersionData& data) override;
    std::int64_t purgeExpiredSessions(std::int64_t now) override;

private:
    // Runs `read` on a pooled connection; a connection found broken (PostgreSQL restarted since
    // it was last used) is replaced once before the read counts as failed.
    template <class Read>
    auto withReader(Read read) -> decltype(read(std::declval<PostgresConnection&>()));
    // Writes on the writer connection: the batch and savepoint commands held back so far go in
    // the same round trip as the statement.
    PostgresConnection::Result write(const char* sql,
                                     std::initializer_list<PostgresConnection::Value> values);
    void migrate();

    std::string url_;
    PostgresConnection writer_;
    // BEGIN, SAVEPOINT and RELEASE commands not sent yet: they go to the server together with the
    // next statement or the COMMIT, which saves a round trip each.
    std::string pending_;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<PostgresConnection>> idleReaders_;
};
