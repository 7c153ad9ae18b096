#pragma once
// Every setting of cascade-server with its default, read from the config file and the command line.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Storage.h"

// Every setting of cascade-server, with its default. Filled from a config file (JSON, comments
// allowed) and then from the command line; see docs/server.md.
class ServerConfig {
public:
    // Version data fields to store; those left empty keep their stored value.
    struct VersionUpdate {
        std::optional<std::string> android;
        std::optional<std::string> ios;
        std::optional<std::string> features;
        bool any() const { return android || ios || features; }
        Storage::VersionData applyTo(Storage::VersionData data) const;
    };
    struct RateLimit {
        double perMinute = 0;
        double burst = 0;
    };

    std::string address = "127.0.0.1";
    unsigned short port = 8480;
    std::string database = "cascade-server.db";
    // A shared store for several server processes: PostgreSQL for everything the SQLite file
    // holds, Redis for the leaderboard, sessions' rate limits included. Both or neither; they
    // replace `database`. URLs may carry passwords, which are never logged.
    std::string postgresUrl;
    std::string redisUrl;
    // The shared store's writer connections of this server, each committing its own batches.
    unsigned postgresWriters = 8;
    unsigned threads = 4;
    unsigned hashThreads = 4;
    // Registrations and sign-ins that may wait for a hash thread; more are answered 503 at once.
    std::size_t hashQueueLimit = 64;
    std::string tlsCertificate;
    std::string tlsPrivateKey;
    std::string publicBaseUrl;  // empty: http(s)://address:port
    std::string flagFolder = "/usr/share/iso-flags-png-320x240";
    std::string geoipFile = "/usr/share/GeoIP/GeoIP.dat";
    std::string geoipV6File = "/usr/share/GeoIP/GeoIPv6.dat";
    std::vector<std::string> trustedProxies;
    // The folder of the web game to publish at /; empty: none.
    std::string webRoot;
    std::size_t maxConnections = 10000;
    // Trusted proxies are held to the total only.
    std::size_t maxConnectionsPerAddress = 256;
    std::int64_t sessionTtlSeconds = std::int64_t{30} * 24 * 3600;
    RateLimit registerLimit{10, 5};
    RateLimit authenticateLimit{60, 20};
    // Per player: the game saves on sign-in, on opening the leaderboard and on a new nickname.
    RateLimit saveLimit{30, 10};
    unsigned long long argon2Passes = 2;
    std::size_t argon2MemoryMiB = 19;
    // Version data written into the database at start.
    VersionUpdate version;

    // Reads the settings a JSON config file gives; unknown keys and wrong types throw.
    void loadFile(const std::string& path);
    bool tls() const { return !tlsCertificate.empty(); }
    bool shared() const { return !postgresUrl.empty(); }
    // The base of links the server hands out (flag links), without a trailing '/'.
    std::string baseUrl() const;
    // Throws std::invalid_argument when settings contradict each other.
    void check() const;
};
