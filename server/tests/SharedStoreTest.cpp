// Several cascade-server processes on one PostgreSQL and one Redis, behind HAProxy, and what they
// do when either goes away.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ExternalServices.h"
#include "HttpClient.h"
#include "PostgresConnection.h"
#include "ServerProcess.h"
#include "TestDirectory.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* relaxed = R"({"trusted_proxies": ["127.0.0.1"],
    "rate_limits": {"register": {"per_minute": 100000, "burst": 100000},
                    "authenticate": {"per_minute": 100000, "burst": 100000},
                    "save_player": {"per_minute": 100000, "burst": 100000}}})";

class SharedStoreTest : public ::testing::Test {
protected:
    struct Player {
        std::string userName;
        std::string id;
        std::string token;
    };

    void SetUp() override { ASSERT_EQ(ServerProcess::command(withStore({"init"})), 0); }

    std::vector<std::string> withStore(std::vector<std::string> args) const {
        args.insert(args.end(), {"--postgres", postgres_.url(), "--redis", redis_.url()});
        return args;
    }

    // Starts one more server on the shared store; its index in servers_.
    std::size_t startServer(const std::string& config = relaxed) {
        const std::size_t index = servers_.size();
        const std::string configFile = directory_.file("server" + std::to_string(index) + ".json");
        std::ofstream(configFile) << config;
        servers_.push_back(std::make_unique<ServerProcess>(
            withStore({"--config", configFile}), directory_.file("server" + std::to_string(index) + ".log")));
        clients_.push_back(std::make_unique<HttpClient>(servers_.back()->port()));
        return index;
    }
    HttpClient& on(std::size_t server) { return *clients_.at(server); }

    static std::string passwordFor(const std::string& userName) { return "pw-" + userName + "-0123456789"; }
    Player registerOn(HttpClient& client, const std::string& userName) {
        const nlohmann::json body = {
            {"displayName", "-"}, {"userName", userName}, {"password", passwordFor(userName)}};
        const auto reply = client.post("/auth/register", body.dump());
        EXPECT_EQ(reply.status, 200u) << reply.body;
        return Player{userName, reply.json().value("userId", ""), reply.json().value("authToken", "")};
    }
    static HttpClient::Reply signInOn(HttpClient& client, const std::string& userName) {
        const nlohmann::json body = {{"userName", userName}, {"password", passwordFor(userName)}};
        return client.post("/auth/authenticate", body.dump());
    }
    static HttpClient::Reply saveOn(HttpClient& client, const Player& player, const std::string& xu,
                                    const std::string& name = "n") {
        const nlohmann::json body = {{"eventKey", "SAVE_PLAYER"},
                                     {"attributes", {{"XU", xu}, {"NAME", name}}}};
        return client.post("/event", body.dump(), player.token);
    }
    static nlohmann::json topOn(HttpClient& client, const Player& reader, int count = 100) {
        const auto reply =
            client.get("/leaderboards/LEADERBOARD/top?count=" + std::to_string(count), reader.token);
        EXPECT_EQ(reply.status, 200u) << reply.body;
        return reply.json()["data"];
    }
    // Asks until the answer has `status`, for at most 20 s; the last answer.
    template <class Ask>
    static HttpClient::Reply until(unsigned status, Ask ask) {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        auto reply = ask();
        while (reply.status != status && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            reply = ask();
        }
        return reply;
    }
    std::string logOf(std::size_t server) const { return servers_.at(server)->log(); }

    PostgresProcess postgres_;
    RedisProcess redis_;
    TestDirectory directory_;
    std::vector<std::unique_ptr<ServerProcess>> servers_;
    std::vector<std::unique_ptr<HttpClient>> clients_;
};

}  // namespace

// Two servers behind HAProxy (deploy/haproxy.cfg): a write acknowledged by either is seen at once
// by the other, a token made by one works on the other, and the subcommands reach both.
TEST_F(SharedStoreTest, TwoServersBehindHaproxyShareEverything) {
    const auto a = startServer();
    const auto b = startServer();
    HaproxyProcess proxy({servers_[a]->port(), servers_[b]->port()});
    HttpClient front(proxy.port());

    const auto ann = registerOn(on(a), "ann");
    const auto bob = registerOn(front, "bob");
    // Ann's token from server a, on server b.
    EXPECT_EQ(on(b).post("/event", R"({"eventKey":"fix_game"})", ann.token).status, 200u);
    const auto signedIn = signInOn(on(b), "bob");
    ASSERT_EQ(signedIn.status, 200u);
    const Player bobOnB{"bob", bob.id, signedIn.json()["authToken"]};
    EXPECT_EQ(on(a).post("/event", R"({"eventKey":"fix_game"})", bobOnB.token).status, 200u);

    // Read-your-writes: each save on one server, read back at once on the other, and through the
    // proxy, which sends consecutive requests to alternate servers.
    for (int i = 1; i <= 20; ++i) {
        auto& writer = on(i % 2 == 0 ? a : b);
        auto& reader = on(i % 2 == 0 ? b : a);
        const auto saved = saveOn(writer, ann, std::to_string(i * 10), "ann-" + std::to_string(i));
        ASSERT_EQ(saved.status, 200u) << saved.body;
        const auto around =
            reader.get("/leaderboards/LEADERBOARD/around-me?count=10", ann.token).json()["data"];
        ASSERT_FALSE(around.empty()) << i;
        EXPECT_EQ(around[0]["XU"], i * 10) << i;
        EXPECT_EQ(around[0]["NAME"], "ann-" + std::to_string(i)) << i;

        ASSERT_EQ(saveOn(front, bobOnB, std::to_string(i * 10 + 5), "bob").status, 200u);
        const auto top = topOn(front, ann);
        ASSERT_EQ(top.size(), 2u);
        EXPECT_EQ(top[0]["userId"], bob.id) << i;
        EXPECT_EQ(top[0]["XU"], i * 10 + 5) << i;
        EXPECT_EQ(saved.json()["scriptData"]["rank"], 1) << i;
    }

    std::string output;
    ASSERT_EQ(ServerProcess::command(withStore({"set-version", "--android", "4.0.0"}), &output), 0);
    for (const auto server : {a, b}) {
        const auto version = on(server).post("/event", R"({"eventKey":"UPDATE_VERSION"})", ann.token).json();
        EXPECT_EQ(version["scriptData"]["nowVersionAndroid"], "4.0.0");
    }
    ASSERT_EQ(ServerProcess::command(withStore({"lock", "bob"})), 0);
    for (const auto server : {a, b}) {
        EXPECT_EQ(on(server).post("/event", R"({"eventKey":"fix_game"})", bobOnB.token).details(),
                  "INVALID_TOKEN");
        EXPECT_EQ(saveOn(on(server), bobOnB, "999").details(), "INVALID_TOKEN");
        EXPECT_EQ(signInOn(on(server), "bob").details(), "LOCKED");
    }
    ASSERT_EQ(ServerProcess::command(withStore({"counts"}), &output), 0);
    // Ann's session; bob's two ended with the lock.
    EXPECT_EQ(output, "players 2\nranked 2\nlocked 1\nsessions 1\n");

    // Every proxied read was answered by one of the two; neither logged the store's password.
    std::size_t proxiedReads = 0;
    for (const auto server : {a, b}) {
        const std::string log = logOf(server);
        for (auto at = log.find("/top?count=100\" 200"); at != std::string::npos;
             at = log.find("/top?count=100\" 200", at + 1))
            ++proxiedReads;
        EXPECT_EQ(log.find("not-logged-secret"), std::string::npos);
        EXPECT_NE(log.find("postgresql://cascade:***@127.0.0.1"), std::string::npos);
    }
    EXPECT_EQ(proxiedReads, 20u);
}

// Concurrent saves of one player through both servers: Redis ends with what PostgreSQL holds,
// whatever order the two servers' updates reached it in.
TEST_F(SharedStoreTest, ConcurrentSavesOfOnePlayerEndAsStored) {
    const auto a = startServer();
    const auto b = startServer();
    const auto ann = registerOn(on(a), "ann");
    std::vector<std::thread> writers;
    writers.reserve(6);
    for (int w = 0; w < 6; ++w) {
        writers.emplace_back([&, w] {
            HttpClient own(servers_[w % 2 == 0 ? a : b]->port());
            for (int i = 0; i < 60; ++i)
                saveOn(own, ann, std::to_string(w * 1000 + i), "w" + std::to_string(w));
        });
    }
    for (auto& writer : writers) writer.join();
    PostgresConnection db(postgres_.url());
    const auto row = db.exec("SELECT xu, convert_from(name, 'UTF8') FROM players WHERE user_name = 'ann'");
    for (const auto server : {a, b}) {
        const auto top = topOn(on(server), ann);
        ASSERT_EQ(top.size(), 1u);
        EXPECT_EQ(top[0]["XU"], row.number(0, 0));
        EXPECT_EQ(top[0]["NAME"], std::string(row.text(0, 1)));
    }
}

// Saves that reach Redis together (several clients at once on each server) are each answered
// with their own player's rank: every player saves its unchanged score again and again, so its rank
// never moves.
TEST_F(SharedStoreTest, SavesRecordedTogetherAnswerEachTheirOwnRank) {
    const auto a = startServer();
    const auto b = startServer();
    constexpr int count = 16;
    std::vector<Player> players;
    players.reserve(count);
    for (int i = 0; i < count; ++i) {
        players.push_back(registerOn(on(a), "r" + std::to_string(i)));
        ASSERT_EQ(saveOn(on(b), players.back(), std::to_string(1000 - i)).status, 200u);
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            HttpClient own(servers_[i % 2 == 0 ? a : b]->port());
            for (int round = 0; round < 40; ++round) {
                const auto reply = saveOn(own, players[i], std::to_string(1000 - i));
                if (reply.status != 200 || reply.json()["scriptData"]["rank"] != i + 1) {
                    ADD_FAILURE() << "player " << i << ": " << reply.status << " " << reply.body;
                    ++wrong;
                }
                if (wrong > 5) return;
            }
        });
    }
    for (auto& thread : threads) thread.join();
}

// Redis stopped under a stream of saves: a save is answered 200 with its rank or 503 UNAVAILABLE,
// never anything else, and once Redis is back the rebuilt board holds every acknowledged save.
TEST_F(SharedStoreTest, RedisStoppedUnderSavesAnswers503AndTheBoardKeepsEveryAcknowledgedSave) {
    const auto a = startServer();
    constexpr int writers = 6;
    std::vector<Player> players;
    players.reserve(writers);
    for (int i = 0; i < writers; ++i) players.push_back(registerOn(on(a), "stream-" + std::to_string(i)));
    std::vector<std::atomic<long>> acknowledged(writers);
    std::atomic<int> refused{0};
    std::atomic<bool> running{true};
    std::vector<std::thread> threads;
    threads.reserve(writers);
    for (int i = 0; i < writers; ++i) {
        threads.emplace_back([&, i] {
            HttpClient own(servers_[a]->port());
            for (long xu = 1; running; ++xu) {
                const auto reply = saveOn(own, players[i], std::to_string(xu), "S" + std::to_string(i));
                if (reply.status == 200) {
                    EXPECT_GE(reply.json()["scriptData"]["rank"].get<long>(), 1) << reply.body;
                    acknowledged[i] = xu;
                } else {
                    EXPECT_EQ(reply.status, 503u) << reply.body;
                    EXPECT_EQ(reply.details(), "UNAVAILABLE");
                    ++refused;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    redis_.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    redis_.start();
    const auto back =
        until(200, [&] { return on(a).get("/leaderboards/LEADERBOARD/top", players[0].token); });
    ASSERT_EQ(back.status, 200u) << back.body;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    running = false;
    for (auto& thread : threads) thread.join();
    EXPECT_GT(refused.load(), 0) << "no save ran while Redis was away";

    PostgresConnection db(postgres_.url());
    const auto data = topOn(on(a), players[0]);
    ASSERT_EQ(data.size(), static_cast<std::size_t>(writers));
    for (const auto& entry : data) {
        const int i = std::stoi(entry["NAME"].get<std::string>().substr(1));
        ASSERT_GT(acknowledged[i].load(), 10) << "the writers barely ran";
        EXPECT_GE(entry["XU"].get<long>(), acknowledged[i].load()) << i;
        const auto stored =
            db.exec("SELECT xu FROM players WHERE id = $1", {std::stoll(entry["userId"].get<std::string>())});
        EXPECT_EQ(stored.number(0, 0), entry["XU"].get<long>()) << i;
    }
}

// One address's sign-in budget (a burst of 5) is spent across both servers together: through
// HAProxy, which sends consecutive requests to alternate servers and adds the client's address to
// X-Forwarded-For, and directly on each server.
TEST_F(SharedStoreTest, TheSignInBudgetHoldsAcrossServers) {
    const std::string limited = R"({"trusted_proxies": ["127.0.0.1"],
                                    "rate_limits": {"register": {"per_minute": 100000, "burst": 100000},
                                                    "authenticate": {"per_minute": 6, "burst": 5}}})";
    const auto a = startServer(limited);
    const auto b = startServer(limited);
    HaproxyProcess proxy({servers_[a]->port(), servers_[b]->port()});
    HttpClient front(proxy.port());
    registerOn(on(a), "ann");
    const std::string body = nlohmann::json{{"userName", "ann"}, {"password", passwordFor("ann")}}.dump();
    const auto signInFrom = [&](HttpClient& client, const std::string& address) {
        return client.request("POST", "/auth/authenticate", body, {{"X-Forwarded-For", address}});
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(signInFrom(front, "203.0.113.7").status, 200u) << i;
    for (auto* client : {&front, &on(a), &on(b)}) {
        const auto refused = signInFrom(*client, "203.0.113.7");
        EXPECT_EQ(refused.status, 429u) << refused.body;
        EXPECT_EQ(refused.details(), "RATE_LIMITED");
        EXPECT_GE(std::stoi(refused.header("retry-after")), 1);
    }
    // Another address has a budget of its own, on both servers.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(signInFrom(on(i % 2 == 0 ? a : b), "198.51.100.9").status, 200u) << i;
    EXPECT_EQ(signInFrom(front, "198.51.100.9").status, 429u);
    EXPECT_EQ(signInFrom(front, "192.0.2.1").status, 200u);
}

// PostgreSQL stopped under a stream of saves: every request that needs it answers 503
// UNAVAILABLE at once, the server keeps running, and once PostgreSQL is back the same server
// carries on. No acknowledged save is lost.
TEST_F(SharedStoreTest, PostgresGoingAwayAnswers503AndLosesNothing) {
    const auto a = startServer();
    constexpr int writers = 4;
    std::vector<Player> players;
    players.reserve(writers);
    for (int i = 0; i < writers; ++i) players.push_back(registerOn(on(a), "durable-" + std::to_string(i)));

    std::vector<std::atomic<long>> acknowledged(writers);
    std::atomic<int> refused{0};
    std::atomic<bool> running{true};
    std::vector<std::thread> threads;
    threads.reserve(writers);
    for (int i = 0; i < writers; ++i) {
        threads.emplace_back([&, i] {
            HttpClient own(servers_[a]->port());
            for (long xu = 1; running; ++xu) {
                const auto reply = saveOn(own, players[i], std::to_string(xu), "D" + std::to_string(i));
                if (reply.status == 200) {
                    acknowledged[i] = xu;
                } else {
                    EXPECT_EQ(reply.status, 503u) << reply.body;
                    EXPECT_EQ(reply.details(), "UNAVAILABLE");
                    ++refused;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    postgres_.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const auto signIn = signInOn(on(a), "durable-0");
    EXPECT_EQ(signIn.status, 503u) << signIn.body;
    EXPECT_EQ(signIn.details(), "UNAVAILABLE");
    EXPECT_EQ(on(a).get("/health").status, 200u);
    postgres_.start();
    const auto back = until(200, [&] { return signInOn(on(a), "durable-0"); });
    EXPECT_EQ(back.status, 200u) << back.body;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    running = false;
    for (auto& thread : threads) thread.join();
    EXPECT_GT(refused.load(), 0) << "no save ran while PostgreSQL was away";

    const auto data = topOn(on(a), players[0]);
    ASSERT_EQ(data.size(), static_cast<std::size_t>(writers));
    PostgresConnection db(postgres_.url());
    for (const auto& entry : data) {
        const int i = std::stoi(entry["NAME"].get<std::string>().substr(1));
        ASSERT_GT(acknowledged[i].load(), 10) << "the writers barely ran";
        // A save answered 503 may have been committed; nothing acknowledged is missing.
        EXPECT_GE(entry["XU"].get<long>(), acknowledged[i].load()) << i;
        const auto stored =
            db.exec("SELECT xu FROM players WHERE id = $1", {std::stoll(entry["userId"].get<std::string>())});
        EXPECT_EQ(stored.number(0, 0), entry["XU"].get<long>()) << i;
    }
}

// Redis stopped, then back empty; then flushed: ranks answer 503 UNAVAILABLE meanwhile (sign-ins
// go on), the board is rebuilt from PostgreSQL, and no save is missing from it, not even the one
// that PostgreSQL took while Redis was away. `reindex` rebuilds it on demand.
TEST_F(SharedStoreTest, RedisGoingAwayIsAnsweredAndRebuilt) {
    const auto a = startServer();
    const auto b = startServer();
    std::vector<Player> players;
    for (int i = 0; i < 5; ++i) {
        players.push_back(registerOn(on(a), "p" + std::to_string(i)));
        ASSERT_EQ(saveOn(on(b), players.back(), std::to_string(100 - i)).status, 200u);
    }
    const auto expectWholeBoard = [&](std::size_t server, long firstXu) {
        const auto reply =
            until(200, [&] { return on(server).get("/leaderboards/LEADERBOARD/top", players[0].token); });
        ASSERT_EQ(reply.status, 200u) << reply.body;
        const auto data = reply.json()["data"];
        ASSERT_EQ(data.size(), players.size());
        EXPECT_EQ(data[0]["XU"], firstXu);
        for (std::size_t i = 1; i < data.size(); ++i) EXPECT_EQ(data[i]["XU"], 100 - static_cast<long>(i));
    };

    redis_.stop();
    for (const auto server : {a, b}) {
        const auto top = on(server).get("/leaderboards/LEADERBOARD/top", players[0].token);
        EXPECT_EQ(top.status, 503u) << top.body;
        EXPECT_EQ(top.details(), "UNAVAILABLE");
    }
    const auto lost = saveOn(on(a), players[0], "500");
    EXPECT_EQ(lost.status, 503u) << lost.body;
    EXPECT_EQ(signInOn(on(b), "p1").status, 200u);

    redis_.start();
    for (const auto server : {a, b}) expectWholeBoard(server, 500);

    redis_.flushAll();
    EXPECT_EQ(on(b).get("/leaderboards/LEADERBOARD/around-me", players[2].token).status, 503u);
    for (const auto server : {a, b}) expectWholeBoard(server, 500);
    const auto rank = saveOn(on(b), players[4], "1000");
    ASSERT_EQ(rank.status, 200u) << rank.body;
    EXPECT_EQ(rank.json()["scriptData"]["rank"], 1);

    std::string output;
    ASSERT_EQ(ServerProcess::command(withStore({"reindex"}), &output), 0);
    EXPECT_EQ(output.rfind("5 players indexed in Redis in ", 0), 0u) << output;
    const auto top = topOn(on(a), players[0]);
    ASSERT_EQ(top.size(), 5u);
    EXPECT_EQ(top[0]["userId"], players[4].id);
    EXPECT_EQ(top[1]["XU"], 500);
    EXPECT_NE(logOf(a).find("ranks: board rebuilt from the store in Redis"), std::string::npos);
}

// A server starting on an empty Redis rebuilds the board before it listens; one on a database
// that init never saw refuses to start.
TEST_F(SharedStoreTest, StartUpRebuildsAnEmptyRedisAndRefusesAnEmptyDatabase) {
    const auto a = startServer();
    const auto ann = registerOn(on(a), "ann");
    ASSERT_EQ(saveOn(on(a), ann, "-9223372036854775808").status, 200u);
    servers_.clear();
    clients_.clear();
    redis_.flushAll();
    const auto b = startServer();
    EXPECT_NE(logOf(b).find("board rebuilt from the store in Redis: 1 players"), std::string::npos)
        << logOf(b);
    const auto top = topOn(on(b), ann);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]["XU"], std::numeric_limits<std::int64_t>::min());

    postgres_.createDatabase("empty");
    const auto empty = std::vector<std::string>{
        "run", "--port", "0", "--postgres", postgres_.url("empty"), "--redis", redis_.url()};
    EXPECT_EQ(ServerProcess::command(empty), 1);
    EXPECT_EQ(ServerProcess::command({"reindex", "--db", directory_.file("x.db")}), 2);
}
