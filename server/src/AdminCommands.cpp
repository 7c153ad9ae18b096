// The subcommands of cascade-server: serve, initialise the database, lock and unlock players, set the version
// data, show counts.

#include "AdminCommands.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <stdexcept>
#include <thread>

#include "ApiHandler.h"
#include "CommitQueue.h"
#include "FlagStore.h"
#include "GeoLocator.h"
#include "HashQueue.h"
#include "HttpServer.h"
#include "Leaderboard.h"
#include "Logger.h"
#include "PasswordHasher.h"
#include "PostgresConnection.h"
#include "PostgresStorage.h"
#include "RedisConnection.h"
#include "RedisRankIndex.h"
#include "RedisRateLimiter.h"
#include "SqliteStorage.h"
#include "WebRoot.h"

namespace {

using Clock = std::chrono::steady_clock;

// The most writes one writer connection of the shared store commits in one transaction: each batch
// travels in one pipeline, and while one writer waits for its commit the others form and send the
// next batches.
constexpr std::size_t sharedBatch = 128;

// Wall-clock seconds, because session times are stored and must still mean the same after a
// restart; durations use the steady Clock instead.
std::int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One decimal is kept, so 12.345 becomes "12.3 ms".
std::string millis(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", value);
    return text;
}

// Runs `write` as one batch of the store: begin, write, commit, then syncCommitted. A failure in
// any step after the begin leads to a rollback attempt, and the caller gets the first exception,
// so whatever follows inBatch may assume that the batch went through.
template <class Write>
void inBatch(Storage& storage, Write write) {
    // Kept outside the try, so a batch that could not be opened is not rolled back.
    storage.beginBatch();
    try {
        write();
        storage.commitBatch();
        storage.syncCommitted();
    } catch (...) {
        // The write's own error is the one to report, even when the rollback fails too.
        try {
            storage.rollbackBatch();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "cascade-server: rollback failed: %s\n", error.what());
        }
        // The inner handler has ended by now, so a bare throw passes on the exception from the
        // batch and not the one from the rollback.
        throw;
    }
}

// The store the settings name, for the subcommands: the SQLite file, or PostgreSQL when shared.
std::unique_ptr<Storage> openStore(const ServerConfig& config, bool create) {
    // Only init asks for `create`; the other subcommands expect an existing store. run() does not
    // come through here, since it opens the SQLite file in its own `serving` mode.
    if (config.shared()) {
        return std::make_unique<PostgresStorage>(
            config.postgresUrl,
            create ? PostgresStorage::Opening::create : PostgresStorage::Opening::existing);
    }
    return std::make_unique<SqliteStorage>(
        config.database, create ? SqliteStorage::Opening::create : SqliteStorage::Opening::existing);
}

// Applies the update to what the store holds, with the API's empty default texts as the fallback,
// and writes the whole result back. The returned data is what was written, which setVersion
// prints.
Storage::VersionData storeVersion(Storage& storage, const ServerConfig::VersionUpdate& update) {
    auto data = update.applyTo(storage.versionData(ApiHandler::defaultVersion()));
    inBatch(storage, [&] { storage.setVersionData(data); });
    return data;
}

}  // namespace

// The throw at the end covers a name that no branch knows. As std::invalid_argument it makes main
// print the usage and exit with 2, while other exceptions exit with 1.
int AdminCommands::execute(const CommandLine& line) {
    const auto& command = line.command;
    if (command == "run") return run(line.config);
    if (command == "init") return init(line.config);
    if (command == "lock") return lock(line, true);
    if (command == "unlock") return lock(line, false);
    if (command == "set-version") return setVersion(line);
    if (command == "counts") return counts(line.config);
    if (command == "reindex") return reindex(line.config);
    throw std::invalid_argument("unknown command " + command);
}

// Sets up the store, the ranking, the helpers, the queues and the handler in dependency order,
// serves, then shuts down. Later objects hold references or pointers to earlier ones, and locals
// are destroyed in reverse, so moving a declaration can leave something pointing at a destroyed
// object.
int AdminCommands::run(const ServerConfig& configIn) {
    const auto started = Clock::now();
    // A copy, because the port is written into it once the server exists.
    ServerConfig config = configIn;
    std::unique_ptr<Storage> storage;
    if (config.shared()) {
        storage = std::make_unique<PostgresStorage>(config.postgresUrl, PostgresStorage::Opening::existing);
    } else {
        storage = std::make_unique<SqliteStorage>(config.database, SqliteStorage::Opening::serving);
    }
    if (config.version.any()) storeVersion(*storage, config.version);
    // The lambda is called on the spot, so `purged` is the number of removed sessions, ready for
    // the start-up log line.
    const auto purged = [&] {
        std::int64_t count = 0;
        inBatch(*storage, [&] { count = storage->purgeExpiredSessions(unixNow()); });
        return count;
    }();

    // The index loads while the rest is set up: in memory from the SQLite file, or in Redis,
    // where it is rebuilt from PostgreSQL only when it is not whole.
    std::unique_ptr<Ranking> ranks;
    // Stays empty when the store is SQLite; ApiHandler then makes its limiters in process.
    std::function<std::unique_ptr<RateLimiter>(const std::string&, const ServerConfig::RateLimit&)>
        makeLimiter;
    // Must stay declared after `storage` and `ranks`. If a later step throws, the destructor of a
    // future from std::async waits for the task, and by this order it does so while the objects
    // the task uses still exist.
    std::future<std::string> indexed;
    if (config.shared()) {
        auto redis = std::make_unique<RedisRankIndex>(config.redisUrl, *storage);
        // The task captures the index object itself and not the unique_ptr, so moving the pointer
        // into `ranks` below does not disturb it.
        indexed = std::async(std::launch::async, [&config, &index = *redis] {
            const auto indexStart = Clock::now();
            const auto players = index.prepare();
            const std::string where = "in Redis at " + RedisConnection::redacted(config.redisUrl);
            // An empty result does not stop the start: the server comes up, and the leaderboard
            // log line says that Redis could not be reached.
            if (!players) return where + " (unreachable: ranks answer 503 until it is back)";
            return std::to_string(*players) + " players " + where + ", ready in " +
                   millis(millisSince(indexStart));
        });
        ranks = std::move(redis);
        // The URL is captured by value because this factory is moved into the handler's services
        // and called from there.
        makeLimiter = [url = config.redisUrl](const std::string& name, const ServerConfig::RateLimit& limit) {
            return std::make_unique<RedisRateLimiter>(url, name, limit.perMinute, limit.burst);
        };
    } else {
        auto memory = std::make_unique<Leaderboard>();
        indexed = std::async(std::launch::async, [&storage = *storage, &board = *memory] {
            const auto indexStart = Clock::now();
            // hardware_concurrency() may return 0 when it cannot tell, so the count is held
            // between 1 and 8: 0 gives 1 thread, 4 gives 4 and 32 gives 8.
            board.load(storage, std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
            return std::to_string(board.size()) + " players indexed in " + millis(millisSince(indexStart)) +
                   " (" + std::to_string(board.memoryBytes() >> 20) + " MiB)";
        });
        ranks = std::move(memory);
    }
    const PasswordHasher hasher(config.argon2Passes, config.argon2MemoryMiB);
    const GeoLocator geo(config.geoipFile, config.geoipV6File);
    const FlagStore flags(config.flagFolder);
    const auto webStart = Clock::now();
    const WebRoot web = config.webRoot.empty() ? WebRoot() : WebRoot(config.webRoot);
    const double webMillis = millisSince(webStart);
    // Waits for the index task. An exception thrown in the task comes out here and ends the start
    // before the HTTP server is made.
    const std::string indexLine = indexed.get();
    // The cast gives null for the in-memory board, which has nothing to watch. With Redis,
    // watching begins only after prepare() has returned.
    if (auto* redis = dynamic_cast<RedisRankIndex*>(ranks.get())) redis->watch();
    // The rebuild's short-lived row texts leave free pages between the index entries; hand
    // them back to the system.
    malloc_trim(0);

    HttpServer server(config);
    // Written back before the handler is built, because ApiHandler takes this config and derives
    // its flag links from baseUrl().
    config.port = server.port();
    // On the shared store, writes run on several connections at once (see CommitQueue), and
    // PostgreSQL commits them side by side.
    std::vector<std::unique_ptr<Storage>> writerStores;
    // The first writer is the main store, which the handler also reads from. The loop therefore
    // starts at 1: postgresWriters = 4 opens three more connections, and 0 or 1 opens none.
    // writerStores owns the extra ones; this list only points at them.
    std::vector<Storage*> writers{storage.get()};
    if (config.shared()) {
        for (unsigned i = 1; i < config.postgresWriters; ++i) {
            writerStores.push_back(
                std::make_unique<PostgresStorage>(config.postgresUrl, PostgresStorage::Opening::existing));
            writers.push_back(writerStores.back().get());
        }
    }
    // The thread that answered commits puts the saves they queued on the board together.
    CommitQueue writes(writers, config.shared() ? sharedBatch : 512, 2, [&ranks] { ranks->recordQueued(); });
    // Declared after the commit queue because password jobs submit their writes to it.
    HashQueue hashQueue(config.hashThreads, config.hashQueueLimit);
    // The Services fields are filled by position, so this order must follow their declaration.
    // makeLimiter is moved and must not be used afterwards.
    ApiHandler handler(ApiHandler::Services{config, *storage, writes, *ranks, hasher, geo, flags, hashQueue,
                                            web, std::move(makeLimiter)});

    // A connection URL can carry a password, so it is put through redacted() before it is logged.
    if (config.shared())
        Logger::line("store: PostgreSQL at " + PostgresConnection::redacted(config.postgresUrl));
    Logger::line("leaderboard: " + indexLine + "; " + std::to_string(purged) + " expired sessions removed; " +
                 std::to_string(flags.size()) + " flags; Argon2id " + std::to_string(hasher.passes()) +
                 " passes, " + std::to_string(hasher.memoryBytes() / (std::size_t{1024} * 1024)) + " MiB");
    if (web.enabled()) {
        Logger::line("web root " + config.webRoot + ": " + std::to_string(web.size()) + " files, " +
                     std::to_string(web.bytes()) + " bytes, " + std::to_string(web.compressedCount()) +
                     " with compressed forms, " + std::to_string(web.skippedCount()) + " left out; read in " +
                     millis(webMillis));
    }
    Logger::line("connections: at most " + std::to_string(server.connectionLimits().total()) + " in total, " +
                 std::to_string(server.connectionLimits().perAddress()) + " from one address");
    Logger::line(std::string("listening on ") + (config.tls() ? "https://" : "http://") + config.address +
                 ":" + std::to_string(server.port()) + " (started in " + millis(millisSince(started)) + ")");
    // Blocks while the server is serving; the steps below are the shutdown.
    server.run(handler);

    // Hashes still running may still submit writes; those are committed before the queue stops.
    hashQueue.finish();
    writes.stop();
    Logger::line("stopped");
    return 0;
}

// Opening the store with `create` is the whole job. The object is kept only for that effect, and a
// failure leaves as an exception before "ready" is printed.
int AdminCommands::init(const ServerConfig& config) {
    const auto storage = openStore(config, true);
    if (config.shared()) {
        std::printf("database %s is ready (schema version %d)\n",
                    PostgresConnection::redacted(config.postgresUrl).c_str(), PostgresStorage::schemaVersion);
    } else {
        std::printf("database %s is ready\n", config.database.c_str());
    }
    return 0;
}

// Serves both lock and unlock. A wrong number of arguments is a usage error (exit code 2), whereas
// a user name that no player has gives exit code 1.
int AdminCommands::lock(const CommandLine& line, bool locked) {
    if (line.arguments.size() != 1)
        throw std::invalid_argument(line.command + " needs exactly one USER_NAME");
    const auto storage = openStore(line.config, false);
    // Set inside the batch and read after it, so the result is reported only once the commit has
    // succeeded.
    bool found = false;
    inBatch(*storage, [&] { found = storage->setLocked(line.arguments[0], locked); });
    if (!found) {
        std::fprintf(stderr, "no player has the user name %s\n",
                     Logger::printable(line.arguments[0]).c_str());
        return 1;
    }
    std::printf("%s %s\n", Logger::printable(line.arguments[0]).c_str(), locked ? "locked" : "unlocked");
    return 0;
}

int AdminCommands::setVersion(const CommandLine& line) {
    // Checked before the store is opened, so a call without any of the options touches nothing.
    if (!line.version.any()) throw std::invalid_argument("set-version needs --android, --ios or --features");
    const auto storage = openStore(line.config, false);
    const auto data = storeVersion(*storage, line.version);
    std::printf("nowVersionAndroid=%s nowVersionIOS=%s newFeatures=%s\n", data.android.c_str(),
                data.ios.c_str(), data.features.c_str());
    return 0;
}

int AdminCommands::counts(const ServerConfig& config) {
    const auto storage = openStore(config, false);
    const auto counts = storage->counts(unixNow());
    // The casts match %lld on platforms where a 64-bit count is `long` and not `long long`.
    std::printf("players %lld\nranked %lld\nlocked %lld\nsessions %lld\n",
                static_cast<long long>(counts.players), static_cast<long long>(counts.ranked),
                static_cast<long long>(counts.locked), static_cast<long long>(counts.liveSessions));
    return 0;
}

int AdminCommands::reindex(const ServerConfig& config) {
    // Refused before any connection is made; the in-memory board of the SQLite setup is loaded
    // afresh at each start and has nothing to rebuild.
    if (!config.shared()) {
        throw std::invalid_argument(
            "reindex rebuilds the leaderboard in Redis: it needs --postgres and --redis");
    }
    // The storage comes first because the index is constructed on it and reads the players from
    // it.
    PostgresStorage storage(config.postgresUrl, PostgresStorage::Opening::existing);
    RedisRankIndex ranks(config.redisUrl, storage);
    const auto started = Clock::now();
    const std::size_t players = ranks.reindex();
    std::printf("%zu players indexed in Redis in %s\n", players, millis(millisSince(started)).c_str());
    return 0;
}
