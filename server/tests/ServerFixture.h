#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HttpClient.h"
#include "ServerProcess.h"
#include "TestDirectory.h"

// A test that runs the real server on loopback with a database in a fresh temporary folder.
class ServerFixture : public ::testing::Test {
protected:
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
    void limitFileSize(std::uint64_t bytes) { fileSizeLimit_ = bytes; }
    pid_t serverPid() const { return server_->pid(); }
    HttpClient& client() { return *client_; }
    unsigned short port() const { return server_->port(); }
    std::string log() const { return server_->log(); }
    // The log once it holds `text`, or as it is after ten seconds: the server writes its log on a
    // thread of its own, a moment after the answers that go with the lines.
    std::string logOnceItShows(const std::string& text) const;
    std::string database() const { return directory_.file("server.db"); }
    const TestDirectory& directory() const { return directory_; }

    static std::string passwordFor(const std::string& userName) { return "pw-" + userName + "-0123456789"; }
    Player registerPlayer(const std::string& userName);
    Player signIn(const std::string& userName);
    HttpClient::Reply save(const Player& player, const std::string& xu, const std::string& name);

private:
    TestDirectory directory_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpClient> client_;
    std::uint64_t fileSizeLimit_ = 0;
};
