#pragma once
// The interface to everything the server keeps (accounts, sessions, scores, settings).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

// Everything the server keeps. The SQLite implementation is the default; the interface is what a
// shared database behind several server processes would implement.
//
// Reads may be called from any thread at any time. Writes are made by one thread at a time, inside
// beginBatch()/commitBatch(); each item of a batch runs inside beginItem()/endItem() so that a
// failing item is undone without losing the others. A committed batch is durable once a later
// syncCommitted() has returned; that call may run on another thread while the next batch is
// being written, so that one flush covers several batches.
class Storage {
public:
    // Thrown by reads and writes once the storage cannot be used at all (its file was deleted or
    // replaced under the server, say); the request is answered 503 UNAVAILABLE.
    class Unavailable : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    struct Account {
        std::int64_t id = 0;
        std::string passwordHash;
        bool locked = false;
    };
    struct Session {
        std::int64_t playerId = 0;
        std::int64_t expiresAt = 0;
        bool locked = false;
    };
    // A player's latest SAVE_PLAYER values. reachedSeq orders equal scores: lower reached first.
    struct Score {
        std::int64_t playerId = 0;
        std::int64_t xu = 0;
        std::int64_t reachedSeq = 0;
        std::string name;
        std::string city;
        std::string country;
        // Rises with every save of the player, in commit order, in a store shared by several
        // servers: a copy of the board kept elsewhere drops an update older than the one it holds.
        // 0 in a store that one server owns.
        std::int64_t version = 0;
    };
    // What a save made with a session's token found: the score stored, or why it was not.
    enum class SessionSave { pending, stored, unknownToken, expired, locked };
    struct VersionData {
        std::string android;
        std::string ios;
        std::string features;
    };
    struct Counts {
        std::int64_t players = 0;
        std::int64_t ranked = 0;
        std::int64_t locked = 0;
        std::int64_t liveSessions = 0;
    };

    virtual ~Storage() = default;

    // ---- reads ----
    virtual std::optional<Account> findAccount(std::string_view userName) = 0;
    virtual std::optional<Session> findSession(std::span<const unsigned char> tokenHash) = 0;
    // Stored version data, or `fallback` for fields never set.
    virtual VersionData versionData(const VersionData& fallback) = 0;
    virtual Counts counts(std::int64_t now) = 0;
    // Share `part` of `parts` of the ranked players, in no particular order. The shares are
    // disjoint and together hold every ranked player; they may be read on several threads at once.
    virtual void forEachScore(std::size_t part, std::size_t parts,
                              const std::function<void(Score&&)>& visit) = 0;

    // Thrown by commitBatch() of a pipelining storage when a write it held back failed: the batch
    // was rolled back, and the caller writes it again without pipelining, where each write's
    // failure undoes that write alone.
    class RedoOneByOne : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Whether a save checks its session in the write itself (storeScoreForSession), where this
    // store's own reads are round trips that the write can spare; otherwise the token is checked
    // first with findSession and the save made with storeScore.
    virtual bool checksSessionsInSaves() const { return false; }

    // ---- writes ----
    // From now on, a write whose answer is only needed once the batch commits may be held back and
    // sent with the rest of the batch in one round trip (PostgreSQL's pipeline). The default
    // ignores it: each write runs when it is made.
    virtual void pipelineWrites(bool /*on*/) {}
    virtual void beginBatch() = 0;
    virtual void commitBatch() = 0;
    // Makes every batch committed before the call durable (on disk, surviving power loss); throws
    // when it cannot. The default suits a storage whose commitBatch() is durable by itself.
    virtual void syncCommitted() {}
    // Whether commitBatch() is durable by itself, so that syncCommitted() need not be called.
    virtual bool durableOnCommit() const { return true; }
    virtual void rollbackBatch() = 0;
    virtual void beginItem() = 0;
    virtual void endItem(bool keep) = 0;

    // The new player's id, or nothing when the user name is taken.
    virtual std::optional<std::int64_t> createAccount(std::string_view userName, std::string_view displayName,
                                                      std::string_view passwordHash, std::int64_t now) = 0;
    // Also drops that player's expired sessions.
    virtual void createSession(std::span<const unsigned char> tokenHash, std::int64_t playerId,
                               std::int64_t expiresAt, std::int64_t now) = 0;
    // Stores the score; keeps the stored reachedSeq when xu is unchanged. Returns the seq in force.
    virtual std::int64_t saveScore(const Score& score, std::int64_t now) = 0;
    // As saveScore, and leaves the seq and version in force in `score`. A shared store hands out
    // seqs itself (the one in `score` is then ignored), so that they order saves of all servers.
    // While pipelining, `score` must live until the batch is committed: it learns them then.
    virtual void storeScore(Score& score, std::int64_t now) { score.reachedSeq = saveScore(score, now); }
    // As storeScore for the player of the session with tokenHash, if that session is live and its
    // player not locked; score.playerId learns the player. `outcome` says which; a save that was not
    // stored changed nothing. While pipelining, `score` and `outcome` must live until the batch is
    // committed: they learn their values then. Only for a store that checksSessionsInSaves().
    virtual void storeScoreForSession(std::span<const unsigned char> /*tokenHash*/, Score& /*score*/,
                                      SessionSave& /*outcome*/, std::int64_t /*now*/) {
        throw std::logic_error("this store checks a session before its save, not in it");
    }
    // False when no account has that user name. Locking also ends the player's sessions.
    virtual bool setLocked(std::string_view userName, bool locked) = 0;
    virtual void setVersionData(const VersionData& data) = 0;
    virtual std::int64_t purgeExpiredSessions(std::int64_t now) = 0;
};
