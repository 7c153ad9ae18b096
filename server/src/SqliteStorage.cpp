// The SQLite implementation of Storage: schema, WAL journal, one writer connection and a reader pool.

#include "SqliteStorage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "Logger.h"

namespace {

// Keeps players, sessions and settings in one SQLite file with a write-ahead log. Changes go
// through the single writer connection: beginBatch() opens a transaction, beginItem() and
// endItem() wrap one change in a savepoint, commitBatch() or rollbackBatch() ends it, and
// syncCommitted() flushes the log to disk. Reads borrow a connection from a pool through reader().
// findSession() asks the session cache first, whose end count commitBatch() raises after a lock.
// When a served file was replaced or a flush has failed, checkFileInPlace() refuses further work
// with Unavailable.
constexpr const char* schema = R"sql(
CREATE TABLE IF NOT EXISTS players (
    id INTEGER PRIMARY KEY,
    user_name TEXT NOT NULL UNIQUE,
    display_name TEXT NOT NULL,
    password_hash TEXT NOT NULL,
    locked INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    xu INTEGER,
    reached_seq INTEGER,
    name TEXT,
    city TEXT,
    country TEXT,
    saved_at INTEGER
);
CREATE TABLE IF NOT EXISTS sessions (
    token_hash BLOB PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id),
    expires_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS sessions_by_player ON sessions(player_id, expires_at);
CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
) WITHOUT ROWID;
PRAGMA user_version = 1;
)sql";

}  // namespace

// Statements prepared on the connection must be gone by now, since the next borrower may be
// another thread. Callers declare them after the lease, so they are destroyed before it.
SqliteStorage::Lease::~Lease() {
    const std::lock_guard lock(owner_.poolMutex_);
    owner_.idleReaders_.push_back(std::move(connection_));
}

SqliteStorage::SqliteStorage(const std::string& path, Opening opening) : path_(path) {
    if (opening != Opening::create && !std::filesystem::exists(path)) {
        throw std::runtime_error("database " + path +
                                 " does not exist; create it with `cascade-server init --db " + path + "`");
    }
    // Locked before SQLite opens the file, so that a second server stops without touching the
    // data. lockFile() closes its own descriptor on failure and can stand outside the try.
    if (opening == Opening::serving) lockFile();
    try {
        writer_ = openConnection(opening == Opening::create);
        sessions_ = std::make_unique<SessionCache>(path);
        // A database without this schema normally reads user_version 0, while the schema ends by
        // setting 1. Checking before the schema runs keeps a wrong path from being filled with
        // tables.
        if (opening != Opening::create) {
            auto version = writer_->prepare("PRAGMA user_version");
            version.step();
            if (version.columnInt(0) == 0) {
                throw std::runtime_error("database " + path +
                                         " holds no cascade-server data; `cascade-server init` "
                                         "creates a database");
            }
        }
        // For the writer this replaces the FULL set by openConnection(). With a write-ahead log,
        // NORMAL does not sync at each commit; syncCommitted() does that as a step of its own.
        writer_->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
        writer_->exec("BEGIN IMMEDIATE");
        writer_->exec(schema);
        writer_->exec("COMMIT");
        syncCommitted();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the plain descriptors are closed
        // here, in the same order as in the destructor.
        writer_.reset();
        for (const int fd : idleWalFds_) close(fd);
        if (lockFd_ >= 0) close(lockFd_);
        throw;
    }
}

// The lock descriptor is closed last. Until then no other server can take the database, and
// closing any descriptor of a file also drops the process's POSIX locks on it, which open SQLite
// connections rely on. Leases must be back by now, as they refer to this object.
SqliteStorage::~SqliteStorage() {
    idleReaders_.clear();
    writer_.reset();
    for (const int fd : idleWalFds_) close(fd);
    if (lockFd_ >= 0) close(lockFd_);
}

// Takes an exclusive flock() without waiting and keeps the descriptor open, as the lock lives with
// it. The device and inode noted here are what checkFileInPlace() later compares the path with.
void SqliteStorage::lockFile() {
    lockFd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (lockFd_ < 0) throw std::runtime_error("cannot open database " + path_ + ": " + std::strerror(errno));
    struct stat info {};
    // flock() locks are apart from the POSIX record locks SQLite uses, so the two never meet.
    if (fstat(lockFd_, &info) != 0 || flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(lockFd_);
        lockFd_ = -1;
        if (error == EWOULDBLOCK) {
            throw std::runtime_error("database " + path_ +
                                     " is in use by another cascade-server; one server serves a database");
        }
        throw std::runtime_error("cannot lock database " + path_ + ": " + std::strerror(error));
    }
    device_ = info.st_dev;
    inode_ = info.st_ino;
}

// A failed flush refuses work however the database was opened; the path is compared only when this
// process holds the serving lock. Open connections stay on the old file after a deletion or
// replacement, so going on would write where nobody looks. Both states last until a restart, even
// if the right file is put back.
void SqliteStorage::checkFileInPlace() {
    if (flushFailed_.load()) throw Unavailable("database " + path_ + " could not be flushed to disk");
    if (lockFd_ < 0) return;
    if (!fileGone_.load()) {
        struct stat info {};
        if (stat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_) return;
        if (!fileGone_.exchange(true)) {
            Logger::line("database " + path_ +
                         " was deleted or replaced while the server runs: answering 503 UNAVAILABLE to "
                         "everything that needs it; restart the server on the right file");
        }
    }
    throw Unavailable("database " + path_ + " was deleted or replaced");
}

// foreign_keys is a setting of the connection, not of the file, so it is given to each one opened.
std::unique_ptr<SqliteConnection> SqliteStorage::openConnection(bool create) const {
    auto connection = std::make_unique<SqliteConnection>(path_, create);
    // No memory map: mapped pages of the file would count in the process's resident size (the
    // start-up rebuild alone touches all of it); reads go through each connection's small page cache.
    connection->exec("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;");
    return connection;
}

void SqliteStorage::checkReadable() {
    // Reads look at the file at most once a second; every write batch looks (beginBatch).
    if (fileGone_.load() || flushFailed_.load()) checkFileInPlace();
    const auto now = Clock::now().time_since_epoch().count();
    auto due = nextReadCheck_.load();
    // Of the threads that find the check due, the one whose exchange succeeds makes it and the
    // others read on. A check at 10.0 s sets the next to 11.0; a read at 10.4 skips it, and one at
    // 11.2 checks and sets 12.2.
    if (now >= due &&
        nextReadCheck_.compare_exchange_strong(
            due, now + std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)).count())) {
        checkFileInPlace();
    }
}

// The pool grows to the largest number of leases out at once and does not shrink before
// destruction. The connection returned last is lent first.
SqliteStorage::Lease SqliteStorage::reader() {
    checkReadable();
    std::unique_ptr<SqliteConnection> connection;
    {
        const std::lock_guard lock(poolMutex_);
        if (!idleReaders_.empty()) {
            connection = std::move(idleReaders_.back());
            idleReaders_.pop_back();
        }
    }
    if (!connection) {
        // Opened outside the mutex, so that other threads can borrow and return meanwhile.
        connection = openConnection();
        // Readers look up single rows through indexes, and the kernel caches the file for all of
        // them: a small cache each (512 KiB instead of 2 MiB) keeps the pool's memory small.
        connection->exec("PRAGMA cache_size = -512");
    }
    return Lease(*this, std::move(connection));
}

// An unknown name gives nothing, while a locked account is returned with its flag for the caller
// to judge.
std::optional<Storage::Account> SqliteStorage::findAccount(std::string_view userName) {
    auto db = reader();
    auto query = db->prepare("SELECT id, password_hash, locked FROM players WHERE user_name = ?1");
    query.bind(1, userName);
    if (!query.step()) return std::nullopt;
    return Account{query.columnInt(0), query.columnText(1), query.columnInt(2) != 0};
}

// The result may be expired or locked when it comes from the database; the caller has to look at
// both fields.
std::optional<Storage::Session> SqliteStorage::findSession(std::span<const unsigned char> tokenHash) {
    // reader() checks too, but a session found in memory returns before reaching it.
    checkReadable();
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Read before the database, so that a lock committed after it has raised it (SessionCache.h).
    const std::uint64_t endCount = sessions_->endCount();
    if (sessions_->counterInPlace()) {
        if (auto kept = sessions_->find(tokenHash, endCount, now)) return kept;
    }
    auto db = reader();
    auto query = db->prepare(
        "SELECT s.player_id, s.expires_at, p.locked FROM sessions s JOIN players p ON p.id = s.player_id "
        "WHERE s.token_hash = ?1");
    query.bind(1, tokenHash);
    if (!query.step()) return std::nullopt;
    const Session session{query.columnInt(0), query.columnInt(1), query.columnInt(2) != 0};
    // If a lock raises the count from 7 to 8 during the query, the session is kept under 7 and the
    // next lookup with 8 rejects it. A locked session is not kept, because unlocking raises no
    // count that would drop it.
    if (!session.locked && session.expiresAt > now) sessions_->keep(tokenHash, session, endCount);
    return session;
}

// Keys absent from the table keep the value from `fallback`; a stored empty string replaces it.
Storage::VersionData SqliteStorage::versionData(const VersionData& fallback) {
    auto db = reader();
    VersionData data = fallback;
    auto query = db->prepare("SELECT key, value FROM settings WHERE key LIKE 'version.%'");
    while (query.step()) {
        const auto key = query.columnView(0);
        if (key == "version.android") data.android = query.columnText(1);
        if (key == "version.ios") data.ios = query.columnText(1);
        if (key == "version.features") data.features = query.columnText(1);
    }
    return data;
}

Storage::Counts SqliteStorage::counts(std::int64_t now) {
    auto db = reader();
    Counts counts;
    // count(xu) skips NULL and so counts the players with a saved score. sum() over an empty table
    // is NULL, which coalesce turns into 0.
    auto players = db->prepare("SELECT count(*), count(xu), coalesce(sum(locked <> 0), 0) FROM players");
    players.step();
    counts.players = players.columnInt(0);
    counts.ranked = players.columnInt(1);
    counts.locked = players.columnInt(2);
    auto sessions = db->prepare("SELECT count(*) FROM sessions WHERE expires_at > ?1");
    sessions.bind(1, now);
    sessions.step();
    counts.liveSessions = sessions.columnInt(0);
    return counts;
}

// Visits one of `parts` shares of the scored players; `parts` must be above 0 and `part` below it.
// `visit` runs inside the read transaction, and an exception from it ends the scan and reaches the
// caller.
void SqliteStorage::forEachScore(std::size_t part, std::size_t parts,
                                 const std::function<void(Score&&)>& visit) {
    auto db = reader();
    // The transaction makes the highest id and the rows come from one snapshot.
    db->exec("BEGIN");
    try {
        // Shares are ranges of row ids, each read in the table's own order.
        std::int64_t maxId = 0;
        {
            auto last = db->prepare("SELECT coalesce(max(id), 0) FROM players");
            last.step();
            maxId = last.columnInt(0);
        }
        // floor(maxId * k / parts) without overflow.
        const auto bound = [&](std::size_t k) {
            // With maxId 10 and 4 parts the bounds are 0, 2, 5, 7 and 10, so the shares are ids
            // 1-2, 3-5, 6-7 and 8-10. Each lower bound is exclusive, so neighbours neither overlap
            // nor leave a gap.
            const auto n = static_cast<std::int64_t>(parts);
            const auto i = static_cast<std::int64_t>(k);
            return maxId / n * i + maxId % n * i / n;
        };
        auto query = db->prepare(
            "SELECT id, xu, reached_seq, name, city, country FROM players "
            "WHERE id > ?1 AND id <= ?2 AND xu IS NOT NULL");
        query.bind(1, bound(part)).bind(2, bound(part + 1));
        while (query.step()) {
            visit(Score{query.columnInt(0), query.columnInt(1), query.columnInt(2), query.columnText(3),
                        query.columnText(4), query.columnText(5)});
        }
    } catch (...) {
        // Unwinding has already reset the query. The transaction must end before the lease returns
        // the connection, or the next BEGIN on it would fail.
        db->exec("ROLLBACK");
        throw;
    }
    db->exec("COMMIT");
}

// The batch statements are prepared once: they run for every batch and item.
void SqliteStorage::beginBatch() {
    checkFileInPlace();
    // Cleared here as well because rollbackBatch() leaves the flag as it was.
    batchEndsSessions_ = false;
    // IMMEDIATE takes the write lock at once, so waiting for another writer, up to the busy
    // timeout, happens here and not halfway through the batch.
    writer_->run("BEGIN IMMEDIATE");
}
void SqliteStorage::commitBatch() {
    writer_->run("COMMIT");
    // Raised after the commit: raised before, a reader could take the new count, still read the
    // session as live and keep it under a count that stays valid. If COMMIT throws, nothing has
    // ended and the count stays.
    if (batchEndsSessions_) sessions_->raiseEndCount();
    batchEndsSessions_ = false;
}
// A read-only descriptor is enough, since fdatasync() flushes the file's data whichever descriptor
// wrote it.
int SqliteStorage::openWal() const {
    // The log exists from the first transaction on, and stays while the writer is open.
    const int fd = open((path_ + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open the write-ahead log of " + path_ + ": " + std::strerror(errno));
    return fd;
}

// Flushes the log as it stands, including batches committed meanwhile. Each concurrent call uses a
// descriptor of its own and flushes outside the mutex; descriptors are opened on demand and
// reused.
void SqliteStorage::syncCommitted() {
    int fd = -1;
    {
        const std::lock_guard lock(walMutex_);
        if (!idleWalFds_.empty()) {
            fd = idleWalFds_.back();
            idleWalFds_.pop_back();
        }
    }
    if (fd < 0) fd = openWal();
    const bool flushed = fdatasync(fd) == 0;
    // Saved at once, before the locking and push_back() below can change errno.
    const int error = errno;
    {
        const std::lock_guard lock(walMutex_);
        idleWalFds_.push_back(fd);
    }
    if (flushed) return;
    // The failure is final because the kernel may discard the unwritten pages, after which a later
    // successful flush would prove nothing about them.
    if (!flushFailed_.exchange(true)) {
        Logger::line(
            "database " + path_ + ": flushing the write-ahead log failed (" + std::strerror(error) +
            "): answering 503 UNAVAILABLE to everything that needs the database; restart the server");
    }
    throw std::runtime_error(std::string("flushing the write-ahead log failed: ") + std::strerror(error));
}

void SqliteStorage::rollbackBatch() {
    // A failed statement may have ended the transaction already (SQLite does so on a full disk).
    if (writer_->inTransaction()) writer_->exec("ROLLBACK");
}
void SqliteStorage::beginItem() {
    writer_->run("SAVEPOINT item");
}

// ROLLBACK TO undoes the item but leaves its savepoint open, so RELEASE follows in both cases. The
// batch's other items are unaffected.
void SqliteStorage::endItem(bool keep) {
    if (!keep) writer_->run("ROLLBACK TO item");
    writer_->run("RELEASE item");
}

// A taken user name gives nothing instead of an error, so the batch can go on.
std::optional<std::int64_t> SqliteStorage::createAccount(std::string_view userName,
                                                         std::string_view displayName,
                                                         std::string_view passwordHash, std::int64_t now) {
    auto insert = writer_->prepare(
        "INSERT INTO players (user_name, display_name, password_hash, created_at) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT (user_name) DO NOTHING RETURNING id");
    insert.bind(1, userName).bind(2, displayName).bind(3, passwordHash).bind(4, now);
    if (!insert.step()) return std::nullopt;
    const std::int64_t id = insert.columnInt(0);
    // Steps on to the end, so that the statement has finished before its reset and a late error
    // still throws. The id was read first because a step replaces the row.
    while (insert.step()) {
    }
    return id;
}

// Each sign-in also clears the player's own expired sessions; live ones stay, so a player can have
// several. A token hash already present or an unknown player id makes the insert throw.
void SqliteStorage::createSession(std::span<const unsigned char> tokenHash, std::int64_t playerId,
                                  std::int64_t expiresAt, std::int64_t now) {
    auto purge = writer_->prepare("DELETE FROM sessions WHERE player_id = ?1 AND expires_at <= ?2");
    purge.bind(1, playerId).bind(2, now);
    purge.step();
    auto insert =
        writer_->prepare("INSERT INTO sessions (token_hash, player_id, expires_at) VALUES (?1, ?2, ?3)");
    insert.bind(1, tokenHash).bind(2, playerId).bind(3, expiresAt);
    insert.step();
}

// Returns the reached_seq that now stands, which may not be the one passed in. With xu 500 and
// reached_seq 12 stored, saving 500 with 40 returns 12, while saving 700 with 40 stores and
// returns 40. A first save finds xu NULL and takes the new number.
std::int64_t SqliteStorage::saveScore(const Score& score, std::int64_t now) {
    // Right-hand sides see the old row, so an unchanged xu keeps the old reached_seq.
    auto update = writer_->prepare(
        "UPDATE players SET reached_seq = CASE WHEN xu IS ?2 THEN reached_seq ELSE ?3 END, "
        "xu = ?2, name = ?4, city = ?5, country = ?6, saved_at = ?7 WHERE id = ?1 RETURNING reached_seq");
    update.bind(1, score.playerId)
        .bind(2, score.xu)
        .bind(3, score.reachedSeq)
        .bind(4, score.name)
        .bind(5, score.city)
        .bind(6, score.country)
        .bind(7, now);
    if (!update.step()) throw std::runtime_error("saveScore: no player " + std::to_string(score.playerId));
    const std::int64_t seq = update.columnInt(0);
    while (update.step()) {
    }
    return seq;
}

bool SqliteStorage::setLocked(std::string_view userName, bool locked) {
    auto update = writer_->prepare("UPDATE players SET locked = ?2 WHERE user_name = ?1");
    update.bind(1, userName).bind(2, std::int64_t{locked ? 1 : 0});
    update.step();
    // Matched rows count even if the flag already had this value, so 0 means there is no such
    // user. It is read before the DELETE below, which would replace the number.
    if (writer_->changes() == 0) return false;
    if (locked) {
        // Stays set even if endItem() undoes this item; the needless raise then only costs fresh
        // reads of the sessions.
        batchEndsSessions_ = true;
        auto drop = writer_->prepare(
            "DELETE FROM sessions WHERE player_id = (SELECT id FROM players WHERE user_name = ?1)");
        drop.bind(1, userName);
        drop.step();
    }
    return true;
}

// Writes the three values as given, empty ones included, so the caller passes the complete set.
void SqliteStorage::setVersionData(const VersionData& data) {
    for (const auto& [key, value] :
         {std::pair{"version.android", &data.android}, std::pair{"version.ios", &data.ios},
          std::pair{"version.features", &data.features}}) {
        // Declared inside the loop, so the cached statement is reset before the next key uses it
        // again.
        auto upsert = writer_->prepare(
            "INSERT INTO settings (key, value) VALUES (?1, ?2) "
            "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
        upsert.bind(1, std::string_view(key)).bind(2, *value);
        upsert.step();
    }
}

// Raises no end count, because SessionCache::find() checks the expiry itself, with the same limit:
// a session expiring exactly at `now` is over.
std::int64_t SqliteStorage::purgeExpiredSessions(std::int64_t now) {
    auto purge = writer_->prepare("DELETE FROM sessions WHERE expires_at <= ?1");
    purge.bind(1, now);
    purge.step();
    return writer_->changes();
}
