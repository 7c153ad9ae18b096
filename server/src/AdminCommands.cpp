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
#include "SqliteStorage.h"
#include "WebRoot.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string millis(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", value);
    return text;
}

template <class Write>
void inBatch(Storage& storage, Write write) {
    storage.beginBatch();
    try {
        write();
        storage.commitBatch();
    } catch (...) {
        // The write's own error is the one to report, even when the rollback fails too.
        try {
            storage.rollbackBatch();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "cascade-server: rollback failed: %s\n", error.what());
        }
        throw;
    }
}

Storage::VersionData storeVersion(Storage& storage, const ServerConfig::VersionUpdate& update) {
    auto data = update.applyTo(storage.versionData(ApiHandler::defaultVersion()));
    inBatch(storage, [&] { storage.setVersionData(data); });
    return data;
}

}  // namespace

int AdminCommands::execute(const CommandLine& line) {
    const auto& command = line.command;
    if (command == "run") return run(line.config);
    if (command == "init") return init(line.config);
    if (command == "lock") return lock(line, true);
    if (command == "unlock") return lock(line, false);
    if (command == "set-version") return setVersion(line);
    if (command == "counts") return counts(line.config);
    throw std::invalid_argument("unknown command " + command);
}

int AdminCommands::run(const ServerConfig& configIn) {
    const auto started = Clock::now();
    ServerConfig config = configIn;
    SqliteStorage storage(config.database, SqliteStorage::Opening::serving);
    if (config.version.any()) storeVersion(storage, config.version);
    const auto purged = [&] {
        std::int64_t count = 0;
        inBatch(storage, [&] { count = storage.purgeExpiredSessions(unixNow()); });
        return count;
    }();

    // The index loads while the rest is set up.
    Leaderboard leaderboard;
    auto indexed = std::async(std::launch::async, [&] {
        const auto indexStart = Clock::now();
        leaderboard.load(storage, std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
        return millisSince(indexStart);
    });
    const PasswordHasher hasher(config.argon2Passes, config.argon2MemoryMiB);
    const GeoLocator geo(config.geoipFile, config.geoipV6File);
    const FlagStore flags(config.flagFolder);
    const auto webStart = Clock::now();
    const WebRoot web = config.webRoot.empty() ? WebRoot() : WebRoot(config.webRoot);
    const double webMillis = millisSince(webStart);
    const double indexMillis = indexed.get();
    // The rebuild's short-lived row texts leave free pages between the index entries; hand
    // them back to the system.
    malloc_trim(0);

    HttpServer server(config);
    config.port = server.port();
    CommitQueue writes(storage);
    HashQueue hashQueue(config.hashThreads, config.hashQueueLimit);
    ApiHandler handler(
        ApiHandler::Services{config, storage, writes, leaderboard, hasher, geo, flags, hashQueue, web});

    Logger::line("leaderboard: " + std::to_string(leaderboard.size()) + " players indexed in " +
                 millis(indexMillis) + "; " + std::to_string(purged) + " expired sessions removed; " +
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
    server.run(handler);

    // Hashes still running may still submit writes; those are committed before the queue stops.
    hashQueue.finish();
    writes.stop();
    Logger::line("stopped");
    return 0;
}

int AdminCommands::init(const ServerConfig& config) {
    SqliteStorage storage(config.database, SqliteStorage::Opening::create);
    std::printf("database %s is ready\n", config.database.c_str());
    return 0;
}

int AdminCommands::lock(const CommandLine& line, bool locked) {
    if (line.arguments.size() != 1)
        throw std::invalid_argument(line.command + " needs exactly one USER_NAME");
    SqliteStorage storage(line.config.database, SqliteStorage::Opening::existing);
    bool found = false;
    inBatch(storage, [&] { found = storage.setLocked(line.arguments[0], locked); });
    if (!found) {
        std::fprintf(stderr, "no player has the user name %s\n",
                     Logger::printable(line.arguments[0]).c_str());
        return 1;
    }
    std::printf("%s %s\n", Logger::printable(line.arguments[0]).c_str(), locked ? "locked" : "unlocked");
    return 0;
}

int AdminCommands::setVersion(const CommandLine& line) {
    if (!line.version.any()) throw std::invalid_argument("set-version needs --android, --ios or --features");
    SqliteStorage storage(line.config.database, SqliteStorage::Opening::existing);
    const auto data = storeVersion(storage, line.version);
    std::printf("nowVersionAndroid=%s nowVersionIOS=%s newFeatures=%s\n", data.android.c_str(),
                data.ios.c_str(), data.features.c_str());
    return 0;
}

int AdminCommands::counts(const ServerConfig& config) {
    SqliteStorage storage(config.database, SqliteStorage::Opening::existing);
    const auto counts = storage.counts(unixNow());
    std::printf("players %lld\nranked %lld\nlocked %lld\nsessions %lld\n",
                static_cast<long long>(counts.players), static_cast<long long>(counts.ranked),
                static_cast<long long>(counts.locked), static_cast<long long>(counts.liveSessions));
    return 0;
}
