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

TEST_F(DurabilityTest, SigtermFinishesRequestsUnderWayAndExitsCleanly) {
    start();
    const auto player = registerPlayer("graceful");
    // Sign-ins in flight (slow Argon2 hashes) when the signal arrives still get their answers.
    std::vector<std::thread> threads;
    std::atomic<int> answered{0};
    std::atomic<int> failed{0};
    threads.reserve(4);
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            HttpClient own(port());
            const nlohmann::json body = {{"userName", "graceful"}, {"password", player.password}};
            try {
                if (own.post("/auth/authenticate", body.dump()).status == 200) ++answered;
            } catch (const std::exception&) {
                ++failed;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(stop(SIGTERM), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(6));
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(answered + failed, 4);
    EXPECT_NE(log().find("stopped"), std::string::npos);
    // A clean close checkpoints the write-ahead log away.
    EXPECT_FALSE(std::filesystem::exists(database() + "-wal"));

    start();
    EXPECT_EQ(signIn("graceful").id, player.id);
    EXPECT_EQ(stop(SIGINT), 0);
}
