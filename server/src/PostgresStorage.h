#pragma once
// The PostgreSQL implementation of Storage, shared by every server process of one game.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PostgresConnection.h"
#include "Storage.h"

// Storage in a PostgreSQL database that several server processes share. One connection writes
// (a commit queue's writer thread); readers take connections from a pool. Every statement binds
// its values. A commit is answered by PostgreSQL only once it is durable (synchronous_commit stays
// at its default, on), and a batch of queued writes shares one commit. A save checks its session in
// its own statement. While pipelining, the saves of a batch are held back and sent together with
// the COMMIT in one round trip; the other writes need their answers at once and take whatever was
// held back along with them. While
// PostgreSQL cannot be reached every read and write throws Unavailable; connections are made
// again on the next use.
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

    bool checksSessionsInSaves() const override { return true; }

    void pipelineWrites(bool on) override;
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
    void storeScoreForSession(std::span<const unsigned char> tokenHash, Score& score, SessionSave& outcome,
                              std::int64_t now) override;
    bool setLocked(std::string_view userName, bool locked) override;
    void setVersionData(const VersionData& data) override;
    std::int64_t purgeExpiredSessions(std::int64_t now) override;

private:
    using Value = PostgresConnection::Value;

    // Runs `read` on a pooled connection; a connection found broken (PostgreSQL restarted since
    // it was last used) is replaced once before the read counts as failed.
    template <class Read>
    auto withReader(Read read) -> decltype(read(std::declval<PostgresConnection&>()));
    // A statement not sent yet; a held-back save names the Score and outcome that learn what it found.
    struct Held {
        PostgresConnection::Statement statement;
        Score* score = nullptr;
        SessionSave* outcome = nullptr;
    };
    void hold(const char* sql, std::vector<Value> values = {});
    // Sends every held statement in one round trip; their outcomes, in order.
    std::vector<PostgresConnection::Outcome> sendHeld();
    // Runs a statement on the writer connection, in the same round trip as everything held so far;
    // its result.
    PostgresConnection::Result write(const char* sql, std::vector<Value> values);
    // What the session save's row says: the session, and the save's seq and version if it was made.
    static void readSessionSave(const PostgresConnection::Result& row, Score& score, SessionSave& outcome);
    void migrate();

    std::string url_;
    PostgresConnection writer_;
    // Statements of the open batch not sent yet: BEGIN, RELEASE and, while pipelining, the saves.
    // They go to the server with the next statement whose answer is needed, or with the COMMIT.
    std::vector<Held> held_;
    bool pipelining_ = false;
    bool inItem_ = false;
    // The item's first entry in held_, and whether its savepoint was set: it is only once the item
    // sends a statement; until then it is undone by dropping what it held back.
    std::size_t itemStart_ = 0;
    bool savepointSet_ = false;
    // A held-back save failed: the batch is rolled back and written again.
    bool redo_ = false;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<PostgresConnection>> idleReaders_;
};
