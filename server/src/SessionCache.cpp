// Sessions read from the database, kept in memory, and the count of session endings that every
// process opening the database shares.

#include "SessionCache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "Logger.h"

namespace {

// Maps a counter shared between processes from a small file and keeps sessions in sharded maps,
// each entry stamped with a counter value. A caller reads endCount(), checks counterInPlace() and
// asks find(); on a miss it reads the database and passes the result to keep() with that same
// count. raiseEndCount() makes the older entries stale at once, and find() erases them as it meets
// them. A token hash that is not 32 bytes long is neither found nor kept.
std::optional<SessionCache::Hash> asHash(std::span<const unsigned char> bytes) {
    SessionCache::Hash hash{};
    if (bytes.size() != hash.size()) return std::nullopt;
    std::memcpy(hash.data(), bytes.data(), hash.size());
    return hash;
}

}  // namespace

SessionCache::SessionCache(const std::string& databasePath) : counterPath_(databasePath + "-sessions") {
    struct stat database {};
    // The counter file gets the database's read and write bits, less the umask, so that users who
    // can open one can open the other: 0640 stays 0640. With no database yet it is 0600.
    const mode_t mode = stat(databasePath.c_str(), &database) == 0 ? database.st_mode & 0666 : 0600;
    const int fd = open(counterPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
    const auto fail = [&](const char* what) {
        // errno is saved first, since close() may change it.
        const int error = errno;
        if (fd >= 0) close(fd);
        return std::runtime_error("cannot " + std::string(what) + " " + counterPath_ + ": " +
                                  std::strerror(error) + " (every process using the database needs it)");
    };
    if (fd < 0) throw fail("open");
    struct stat info {};
    if (fstat(fd, &info) != 0) throw fail("read");
    // Two processes creating it at once both extend it to 8 zero bytes; neither shortens it.
    if (info.st_size < static_cast<off_t>(sizeof(std::uint64_t)) && ftruncate(fd, sizeof(std::uint64_t)) != 0)
        throw fail("size");
    // MAP_SHARED makes a raise in one process visible in the others. The mapping stays valid after
    // the descriptor is closed.
    void* mapped = mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) throw fail("map");
    close(fd);
    counter_ = static_cast<std::uint64_t*>(mapped);
    device_ = info.st_dev;
    inode_ = info.st_ino;
}

SessionCache::~SessionCache() {
    munmap(counter_, sizeof(std::uint64_t));
}

std::uint64_t SessionCache::endCount() const {
    return std::atomic_ref(*counter_).load(std::memory_order_acquire);
}

void SessionCache::raiseEndCount() {
    std::atomic_ref(*counter_).fetch_add(1, std::memory_order_acq_rel);
}

std::size_t SessionCache::HashOfHash::operator()(const Hash& hash) const {
    // The hashes are BLAKE2b output: any eight of their bytes are as good as a hash of all.
    std::size_t value = 0;
    std::memcpy(&value, hash.data(), sizeof value);
    return value;
}

SessionCache::Shard& SessionCache::shardOf(const Hash& hash) {
    // The last byte picks the shard while HashOfHash reads the first ones, so the choices are
    // independent: a last byte of 42 gives shard 10.
    return shards_[hash.back() % shardCount];
}

std::optional<Storage::Session> SessionCache::find(std::span<const unsigned char> tokenHash,
                                                   std::uint64_t count, std::int64_t now) {
    const auto hash = asHash(tokenHash);
    if (!hash || counterMoved_.load(std::memory_order_relaxed)) return std::nullopt;
    Shard& shard = shardOf(*hash);
    const std::lock_guard lock(shard.mutex);
    const auto found = shard.sessions.find(*hash);
    if (found == shard.sessions.end()) return std::nullopt;
    // An entry stamped 7 is dropped when asked for with count 8, and one expiring at 1000 is
    // already over at 1000.
    if (found->second.count != count || found->second.session.expiresAt <= now) {
        shard.sessions.erase(found);
        return std::nullopt;
    }
    return found->second.session;
}

void SessionCache::keep(std::span<const unsigned char> tokenHash, const Storage::Session& session,
                        std::uint64_t count) {
    const auto hash = asHash(tokenHash);
    if (!hash) return;
    Shard& shard = shardOf(*hash);
    const std::lock_guard lock(shard.mutex);
    if (shard.sessions.size() >= sessionsPerShard) shard.sessions.clear();
    shard.sessions.insert_or_assign(*hash, Kept{session, count});
}

bool SessionCache::counterInPlace() {
    if (counterMoved_.load()) return false;
    struct stat info {};
    if (stat(counterPath_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_)
        return true;
    // exchange() lets a single thread write the log line. The flag is never cleared, so putting
    // the file back does not revive the cache.
    if (!counterMoved_.exchange(true)) {
        Logger::line(counterPath_ +
                     " was deleted or replaced while the server runs: sessions are read from the database "
                     "for every request from now on; restart the server to keep them in memory again");
    }
    return false;
}
