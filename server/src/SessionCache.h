#pragma once
// Sessions read from the database, kept in memory, and the count of session endings that every
// process opening the database shares.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "Storage.h"

// Checking a request's session is one read of the database, and every commit of the writer drops
// the page cache of each read connection, so under a stream of saves each check reads its pages
// again. This keeps the sessions found (unexpired, player not locked) in memory instead.
//
// A session ends before it expires only when its player is locked, and `cascade-server lock` does
// that from a process of its own. So every process that opens the database maps one shared counter,
// the end count, from a small file beside it (`<database>-sessions`, 8 bytes): a commit that ends
// sessions raises it before the command returns. A kept session carries the count read before it
// was read from the database, and is used only while the count is still that one: once a lock has
// been committed and counted, no session read before it is used again, however many processes run.
class SessionCache {
public:
    using Hash = std::array<unsigned char, 32>;

    // Opens (creating it if need be) and maps the counter file of the database at `databasePath`;
    // throws std::runtime_error with a message for the operator when it cannot.
    explicit SessionCache(const std::string& databasePath);
    SessionCache(const SessionCache&) = delete;
    SessionCache& operator=(const SessionCache&) = delete;
    ~SessionCache();

    std::uint64_t endCount() const;
    // After a commit that ended sessions; every process's kept sessions are dropped by it.
    void raiseEndCount();

    // The kept session of this token hash, if it was read while the end count was `count` and has
    // not expired by `now` (Unix seconds). Nothing once the counter file has moved.
    std::optional<Storage::Session> find(std::span<const unsigned char> tokenHash, std::uint64_t count,
                                         std::int64_t now);
    // Keeps a session read from the database after the end count was read as `count`.
    void keep(std::span<const unsigned char> tokenHash, const Storage::Session& session, std::uint64_t count);

    // False once the counter file's path names another file than the one mapped (deleted or
    // replaced): a lock command would then raise a count this process does not see, so from then
    // on nothing kept is used. One stat() of the path; checked before every use of the kept
    // sessions, so that a lock made after the file was replaced is seen at once too.
    bool counterInPlace();

private:
    struct Kept {
        Storage::Session session;
        std::uint64_t count = 0;
    };
    struct HashOfHash {
        std::size_t operator()(const Hash& hash) const;
    };
    // Several maps, each with its own mutex, so that network threads rarely wait for each other.
    struct Shard {
        std::mutex mutex;
        std::unordered_map<Hash, Kept, HashOfHash> sessions;
    };
    static constexpr std::size_t shardCount = 16;
    // A full shard is emptied: its sessions are read again from the database as they come.
    static constexpr std::size_t sessionsPerShard = 1024;

    Shard& shardOf(const Hash& hash);

    std::string counterPath_;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    std::uint64_t* counter_ = nullptr;  // the mapped file
    std::atomic<bool> counterMoved_{false};
    std::array<Shard, shardCount> shards_;
};
