#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "ServerFixture.h"

namespace {

using DurabilityTest = ServerFixture;

}  // namespace

// Writers stream SAVE_PLAYER with rising scores while the server is killed outright; after a
// restart every acknowledged score is there.
TEST_F(DurabilityTest, EveryAcknowledgedSaveSurvivesSigkill) {
    start();
    constexpr int writers = 6;
    std::vector<Player> players;
    players.reserve(writers);
    for (int i = 0; i < writers; ++i) players.push_back(registerPlayer("durable-" + std::to_string(i)));

    std::vector<std::atomic<long>> acknowledged(writers);
    std::atomic<bool> running{true};
    std::vector<std::thread> threads;
    threads.reserve(writers);
    for (int i = 0; i < writers; ++i) {
        threads.emplace_back([&, i] {
            HttpClient own(port());
            for (long xu = 1; running && xu < 1000000; ++xu) {
                const nlohmann::json body = {
                    {"eventKey", "SAVE_PLAYER"},
                    {"attributes", {{"XU", std::to_string(xu)}, {"NAME", "D" + std::to_string(i)}}}};
                try {
                    if (own.post("/event", body.dump(), players[i].token).status != 200) return;
                } catch (const std::exception&) {
                    return;  // the server is gone
                }
                acknowledged[i] = xu;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(stop(SIGKILL), 128 + SIGKILL);
    running = false;
    for (auto& thread : threads) thread.join();

    start();
    const auto reader = signIn("durable-0");
    const auto data = client().get("/leaderboards/LEADERBOARD/top?count=100", reader.token).json()["data"];
    ASSERT_EQ(data.size(), static_cast<std::size_t>(writers));
    for (const auto& entry : data) {
        const int i = std::stoi(entry["NAME"].get<std::string>().substr(1));
        const long stored = entry["XU"].get<long>();
        ASSERT_GT(acknowledged[i].load(), 10) << "the writers barely ran";
        // The save in flight at the kill may or may not have been committed, but nothing acknowledged is
        // lost.
        EXPECT_GE(stored, acknowledged[i].load()) << "player " << i;
        EXPECT_LE(stored, acknowledged[i].load() + 1) << "player " << i;
    }
}

TEST_F(DurabilityTest, EveryAccountCanSignInAfterARestart) {
    start();
    std::vector<Player> players;
    players.reserve(12);
    for (int i = 0; i < 12; ++i) players.push_back(registerPlayer("restart-" + std::to_string(i)));
    ASSERT_EQ(save(players[3], "42", "three").status, 200u);
    ASSERT_EQ(stop(SIGKILL), 128 + SIGKILL);
    start();
    for (const auto& player : players) {
        const auto again = signIn(player.userName);
        EXPECT_EQ(again.id, player.id) << player.userName;
        // Sessions are stored too: the tokens from before the restart still work.
        EXPECT_EQ(client().post("/event", R"({"eventKey":"fix_game"})", player.token).status, 200u);
    }
    const auto top = client().get("/leaderboards/LEADERBOARD/top?count=5", players[0].token).json()["data"];
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]["NAME"], "three");
}

TEST_F(DurabilityTest, SigtermAnswersEveryRequestAlreadyReadAndExitsCleanly) {
    // One hash thread: eight sign-ins take a fifth of a second or more, so most are still queued
    // or hashing when the signal arrives, long after all of them were read.
    start({"--hash-threads", "1"});
    const auto player = registerPlayer("graceful");
    constexpr int signIns = 8;
    std::vector<std::thread> threads;
    std::atomic<int> sending{0};
    std::atomic<int> answered{0};
    threads.reserve(signIns);
    for (int i = 0; i < signIns; ++i) {
        threads.emplace_back([&] {
            HttpClient own(port());
            const nlohmann::json body = {{"userName", "graceful"}, {"password", player.password}};
            ++sending;
            try {
                if (own.post("/auth/authenticate", body.dump()).status == 200) ++answered;
            } catch (const std::exception&) {
            }
        });
    }
    // On a busy machine threads start late: the signal must come only once every sign-in is on its
    // way, and then after a moment for the server to read it.
    while (sending.load() < signIns) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(stop(SIGTERM), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(6));
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(answered.load(), signIns);
    EXPECT_NE(log().find("stopped"), std::string::npos);
    // A clean close checkpoints the write-ahead log away.
    if (!sharedStore()) {
        EXPECT_FALSE(std::filesystem::exists(database() + "-wal"));
    }

    start();
    EXPECT_EQ(signIn("graceful").id, player.id);
    EXPECT_EQ(stop(SIGINT), 0);
}

// Savers stream on keep-alive connections when SIGTERM arrives. Each connection may still get the
// answer to the request it had sent, but none is read once the server has taken in the signal: a
// request sent well after it gets no answer.
TEST_F(DurabilityTest, SigtermUnderLoadReadsNothingNew) {
    start();
    constexpr int savers = 6;
    std::vector<Player> players;
    players.reserve(savers);
    for (int i = 0; i < savers; ++i) players.push_back(registerPlayer("stopping-" + std::to_string(i)));
    using Clock = std::chrono::steady_clock;
    std::atomic<Clock::rep> signalledAt{Clock::time_point::max().time_since_epoch().count()};
    std::vector<int> before(savers, 0);
    std::vector<int> late(savers, 0);
    std::vector<std::thread> threads;
    threads.reserve(savers);
    for (int i = 0; i < savers; ++i) {
        threads.emplace_back([&, i] {
            HttpClient own(port());
            for (long xu = 1;; ++xu) {
                const auto sent = Clock::now();
                const nlohmann::json body = {{"eventKey", "SAVE_PLAYER"},
                                             {"attributes", {{"XU", std::to_string(xu)}, {"NAME", "s"}}}};
                try {
                    if (own.post("/event", body.dump(), players[i].token).status == 0) return;
                } catch (const std::exception&) {
                    return;  // closed by the server
                }
                const Clock::time_point signalled{Clock::duration{signalledAt.load()}};
                if (sent < signalled) {
                    ++before[i];
                } else if (sent - signalled > std::chrono::milliseconds(300)) {
                    ++late[i];
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    signalledAt = Clock::now().time_since_epoch().count();
    EXPECT_EQ(stop(SIGTERM), 0);
    for (auto& thread : threads) thread.join();
    for (int i = 0; i < savers; ++i) {
        EXPECT_GT(before[i], 0) << "saver " << i;
        EXPECT_EQ(late[i], 0) << "saver " << i;
    }
}
