#include "ServerFixture.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

bool ServerFixture::sharedStore() {
    const char* store = std::getenv("CASCADE_TEST_STORE");
    return store != nullptr && std::string(store) == "postgres";
}

PostgresProcess& ServerFixture::postgres() {
    if (!postgres_) postgres_ = std::make_unique<PostgresProcess>();
    return *postgres_;
}

RedisProcess& ServerFixture::redis() {
    if (!redis_) redis_ = std::make_unique<RedisProcess>();
    return *redis_;
}

std::vector<std::string> ServerFixture::storeOptions() {
    if (!sharedStore()) return {"--db", database()};
    return {"--postgres", postgres().url(), "--redis", redis().url()};
}

std::vector<std::string> ServerFixture::withStore(std::vector<std::string> args) {
    const auto store = storeOptions();
    args.insert(args.end(), store.begin(), store.end());
    return args;
}

void ServerFixture::start(std::vector<std::string> args, const std::string& config) {
    client_.reset();
    server_.reset();
    // The server runs only on a database that init made.
    if (sharedStore() ? !initialised_ : !std::filesystem::exists(database())) {
        ASSERT_EQ(ServerProcess::command(withStore({"init"})), 0);
        initialised_ = true;
    }
    const std::string configFile = directory_.file("server.json");
    std::ofstream(configFile) << config;
    const auto store = storeOptions();
    args.insert(args.begin(), store.begin(), store.end());
    args.insert(args.begin(), {"--config", configFile});
    server_ = std::make_unique<ServerProcess>(args, directory_.file("server.log"), fileSizeLimit_);
    client_ = std::make_unique<HttpClient>(server_->port());
}

int ServerFixture::stop(int signal) {
    client_.reset();
    return server_->stop(signal);
}

ServerFixture::Player ServerFixture::registerPlayer(const std::string& userName) {
    Player player{userName, passwordFor(userName), {}, {}};
    const nlohmann::json body = {{"displayName", "-"}, {"userName", userName}, {"password", player.password}};
    const auto reply = client().post("/auth/register", body.dump());
    EXPECT_EQ(reply.status, 200u) << reply.body;
    const auto json = reply.json();
    player.id = json.value("userId", "");
    player.token = json.value("authToken", "");
    return player;
}

ServerFixture::Player ServerFixture::signIn(const std::string& userName) {
    Player player{userName, passwordFor(userName), {}, {}};
    const nlohmann::json body = {{"userName", userName}, {"password", player.password}};
    const auto reply = client().post("/auth/authenticate", body.dump());
    EXPECT_EQ(reply.status, 200u) << reply.body;
    const auto json = reply.json();
    player.id = json.value("userId", "");
    player.token = json.value("authToken", "");
    return player;
}

HttpClient::Reply ServerFixture::save(const Player& player, const std::string& xu, const std::string& name) {
    const nlohmann::json body = {{"eventKey", "SAVE_PLAYER"}, {"attributes", {{"XU", xu}, {"NAME", name}}}};
    return client().post("/event", body.dump(), player.token);
}

std::string ServerFixture::logOnceItShows(const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string now = log();
    while (now.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        now = log();
    }
    return now;
}
