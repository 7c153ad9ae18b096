#pragma once
// The leaderboard in Redis, shared by every server process: a sorted set kept in step with PostgreSQL.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Ranking.h"
#include "RedisConnection.h"
#include "Storage.h"

// The leaderboard as a Redis sorted set that all server processes read and write (see
// BoardMember for the order). Keys, under the prefix "cascade:":
//
//   board    sorted set: every ranked player's member, all with score 0
//   players  hash: user id -> "VERSION MEMBER", the player's member and the store version of the
//            save it shows; an update older than the one held is dropped, so saves that reach
//            Redis out of order from different servers leave the newest
//   ready    present only while the board is whole: the run_id of the Redis process that holds it
//   rebuild  the lock of the one server that rebuilds the board
//
// Every read checks `ready` in the same script and throws Storage::Unavailable without it. A board
// that is not whole (Redis new, flushed, or restarted from an older snapshot: its run_id differs)
// is rebuilt from the store by one server while the others wait; writes made meanwhile still go
// to Redis, and the versions keep the newer of the two.
class RedisRankIndex : public Ranking {
public:
    RedisRankIndex(const std::string& url, Storage& storage);
    RedisRankIndex(const RedisRankIndex&) = delete;
    RedisRankIndex& operator=(const RedisRankIndex&) = delete;
    ~RedisRankIndex() override;

    // At start: when the board is not whole, rebuilds it, or waits (up to a minute) for the
    // server that does. Returns the number of players on the board; nothing when Redis cannot be
    // reached (the watcher rebuilds it once Redis is back).
    std::optional<std::size_t> prepare();
    // Drops the board and rebuilds it from the store (the reindex command). Returns the players.
    std::size_t reindex();
    // Starts the thread that notices a board that is no longer whole and rebuilds it.
    void watch();

    std::int64_t nextSeq() override { return 0; }
    std::uint64_t record(const Storage::Score& score) override;
    // Queues the save for the next recordQueued().
    void recordThen(const Storage::Score& score, Recorded done) override;
    // Puts every save queued in one round trip and calls their `done`s. A failed round trip
    // answers each of them with nothing and has the board rebuilt.
    void recordQueued() override;
    std::vector<Entry> top(std::size_t count) const override;
    std::optional<std::vector<Entry>> aroundMe(std::int64_t userId, std::size_t count) const override;

private:
    class Lease;
    enum class Rebuilt { done, busy };

    Lease connection() const;
    // Runs one of the scripts; NOSCRIPT (a Redis that was restarted) is answered by sending it whole.
    static RedisConnection::Reply script(RedisConnection& redis, const std::string& source,
                                         const std::string& sha, std::vector<std::string> keysAndArgs,
                                         int keys);
    // Whole board, as the `ready` key says; forgets `ready` when it names another Redis process.
    bool whole(RedisConnection& redis) const;
    // Rebuilds unless another server holds the lock; throws RedisConnection::Broken.
    Rebuilt rebuild(RedisConnection& redis, bool dropFirst, std::size_t* players);
    void watchLoop();
    std::vector<Entry> entries(const RedisConnection::Reply& members, std::uint64_t firstRank) const;
    // Puts the scores on the board in one round trip: each one's rank, or -1 while the board is not
    // whole. Throws RedisConnection::Broken (and marks the board for a rebuild).
    std::vector<long long> put(const std::vector<const Storage::Score*>& scores);
    struct Queued {
        Storage::Score score;
        Recorded done;
    };

    std::string url_;
    Storage& storage_;
    mutable std::mutex poolMutex_;
    mutable std::vector<std::unique_ptr<RedisConnection>> idle_;
    // Set when a save reached the store but not Redis: the board must be rebuilt by this server.
    std::atomic<bool> missedWrite_{false};
    std::atomic<bool> available_{true};
    std::mutex watchMutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread watcher_;

    std::mutex recordMutex_;
    std::deque<Queued> recordQueue_;
};
