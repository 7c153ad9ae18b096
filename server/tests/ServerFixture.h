#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ExternalServices.h"
#include "HttpClient.h"
#include "ServerProcess.h"
#include "TestDirectory.h"

// A test that runs the real server on loopback with a database in a fresh temporary folder. With
// CASCADE_TEST_STORE=postgres in the environment the server runs on the shared store instead: a
// PostgreSQL and a redis-server of the test's own, started with the first start().
class ServerFixture : public ::testing::Test {
protected:
    static bool sharedStore();
    // Skips the test on the shared store; `why` says what it checks that only the SQLite file has.
#define SKIP_ON_SHARED_STORE(why) \
    if (sharedStore()) {          \
        GTEST_SKIP() << (why);    \
    }                             \
    static_assert(true)

    struct Player {
        std::string userName;
        std::string password;
        std::string id;
        std::string token;
    };

    // Rate limits are raised so that they stay out of the way; the Argon2 cost is the real one.
    static constexpr const char* relaxedConfig =
        R"({"rate_limits": {"register": {"per_minute": 100000, "burst": 100000},
                            "authenticate": {"per_minute": 100000, "burst": 100000},
                            "save_player": {"per_minute": 100000, "burst": 100000}}})";

    // (Re)starts the server on the fixture's database with `args` and the given config file text.
    void start(std::vector<std::string> args = {}, const std::string& config = relaxedConfig);
    int stop(int signal);
    // Caps the size of every file the next start()ed server writes, as a full disk would.
    void limitFileSize(std::uint64_t bytes) {
        fileSizeLimit_ = bytes;
    }
    pid_t serverPid() const {
        return server_->pid();
    }
    HttpClient& client() {
        return *client_;
    }
    unsigned short port() const {
        return server_->port();
    }
    std::string log() const {
        return server_->log();
    }
    // The log once it holds `text`, or as it is after ten seconds: the server writes its log on a
    // thread of its own, a moment after the answers that go with the lines.
    std::string logOnceItShows(const std::string& text) const;
    std::string database() const {
        return directory_.file("server.db");
    }
    // The options that name the store for the server and the subcommands: --db, or --postgres and --redis.
    std::vector<std::string> storeOptions();
    // `args` followed by storeOptions(), for ServerProcess::command.
    std::vector<std::string> withStore(std::vector<std::string> args);
    PostgresProcess& postgres();
    RedisProcess& redis();
    const TestDirectory& directory() const {
        return directory_;
    }

    static std::string passwordFor(const std::string& userName) {
        return "pw-" + userName + "-0123456789";
    }
    Player registerPlayer(const std::string& userName);
    Player signIn(const std::string& userName);
    HttpClient::Reply save(const Player& player, const std::string& xu, const std::string& name);

private:
    TestDirectory directory_;
    // Declared before the server, so that they stop after it.
    std::unique_ptr<PostgresProcess> postgres_;
    std::unique_ptr<RedisProcess> redis_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpClient> client_;
    std::uint64_t fileSizeLimit_ = 0;
    bool initialised_ = false;
};
