#include <algorithm>
#include <future>
#include <vector>

#include "ServerFixture.h"

namespace {

// 130 players with scores that tie in groups of three, saved in a known order, so that the
// expected board is known exactly.
class LeaderboardRanksTest : public ServerFixture {
protected:
    static constexpr int playerCount = 130;

    void SetUp() override {
        start();
        // Registration hashes dominate; a few connections keep the hash workers busy.
        std::vector<std::future<std::vector<Player>>> parts;
        parts.reserve(4);
        for (int part = 0; part < 4; ++part) {
            parts.push_back(std::async(std::launch::async, [this, part] {
                HttpClient own(port());
                std::vector<Player> made;
                for (int i = part; i < playerCount; i += 4) {
                    const std::string userName = "ranked-" + std::to_string(i);
                    const nlohmann::json body = {
                        {"displayName", "-"}, {"userName", userName}, {"password", passwordFor(userName)}};
                    const auto json = own.post("/auth/register", body.dump()).json();
                    made.push_back(Player{userName, passwordFor(userName), json.value("userId", ""),
                                          json.value("authToken", "")});
                }
                return made;
            }));
        }
        players_.resize(playerCount);
        for (auto& part : parts) {
            for (auto& player : part.get()) players_[std::stoi(player.userName.substr(7))] = player;
        }
        // Saved in index order; scores 1000, 1000, 1000, 990, 990, 990, ... so within each group of
        // three the first saved ranks first.
        for (int i = 0; i < playerCount; ++i) {
            ASSERT_EQ(save(players_[i], std::to_string(scoreOf(i)), "P" + std::to_string(i)).status, 200u);
        }
    }

    static int scoreOf(int index) { return 1000 - 10 * (index / 3); }

    std::vector<int> listed(const nlohmann::json& data) {
        std::vector<int> indexes;
        for (const auto& entry : data)
            indexes.push_back(std::stoi(entry["NAME"].get<std::string>().substr(1)));
        return indexes;
    }

    void expectConsecutive(const nlohmann::json& data, std::uint64_t first, std::size_t count) {
        ASSERT_EQ(data.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(data[i]["rank"], first + i);
            // Rank r is the player saved r-th, since scores fall with the save order.
            EXPECT_EQ(data[i]["NAME"], "P" + std::to_string(first + i - 1));
            EXPECT_EQ(data[i]["userId"], players_[first + i - 1].id);
            EXPECT_EQ(data[i]["XU"], scoreOf(static_cast<int>(first + i - 1)));
            for (const char* field : {"city", "country"}) EXPECT_TRUE(data[i][field].is_string());
        }
    }

    nlohmann::json around(int index, int count = 100) {
        const auto reply = client().get("/leaderboards/LEADERBOARD/around-me?count=" + std::to_string(count),
                                        players_[index].token);
        EXPECT_EQ(reply.status, 200u) << reply.body;
        return reply.json()["data"];
    }

    std::vector<Player> players_;
};

}  // namespace

TEST_F(LeaderboardRanksTest, TopListsUniqueRanksWithTiesInSaveOrder) {
    const auto reply = client().get("/leaderboards/LEADERBOARD/top?count=100", players_[0].token);
    ASSERT_EQ(reply.status, 200u);
    expectConsecutive(reply.json()["data"], 1, 100);
    expectConsecutive(client().get("/leaderboards/LEADERBOARD/top?count=7", players_[0].token).json()["data"],
                      1, 7);
    expectConsecutive(client().get("/leaderboards/LEADERBOARD/top", players_[0].token).json()["data"], 1,
                      100);
}

TEST_F(LeaderboardRanksTest, AroundMeIsTheBlockOfRanksHoldingThePlayer) {
    expectConsecutive(around(0), 1, 100);                                // the leader
    expectConsecutive(around(70), 1, 100);                               // rank 71
    expectConsecutive(around(99), 1, 100);                               // rank 100: the block's last
    expectConsecutive(around(100), 101, playerCount - 100);              // rank 101 opens the next block
    expectConsecutive(around(playerCount - 1), 101, playerCount - 100);  // the last: a short block
    expectConsecutive(around(64, 9), 64, 9);                             // rank 65 in the block 64 to 72
}

TEST_F(LeaderboardRanksTest, ReachingAScoreLaterRanksBelowThoseWhoHadItFirst) {
    // Player 0 repeats its score: it keeps its place at the head of the 1000s.
    ASSERT_EQ(save(players_[0], "1000", "P0").status, 200u);
    expectConsecutive(client().get("/leaderboards/LEADERBOARD/top?count=3", players_[0].token).json()["data"],
                      1, 3);
    // Player 0 leaves 1000 and comes back: now it is the last of the 1000s.
    ASSERT_EQ(save(players_[0], "1001", "P0").status, 200u);
    const auto reply = save(players_[0], "1000", "P0");
    ASSERT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.json()["scriptData"]["rank"], 3);
    auto top = client().get("/leaderboards/LEADERBOARD/top?count=4", players_[0].token).json()["data"];
    EXPECT_EQ(listed(top), (std::vector<int>{1, 2, 0, 3}));
    // A later player passing everyone takes rank 1, and everybody else moves down one.
    ASSERT_EQ(save(players_[129], "5000", "P129").status, 200u);
    top = client().get("/leaderboards/LEADERBOARD/top?count=3", players_[0].token).json()["data"];
    EXPECT_EQ(listed(top), (std::vector<int>{129, 1, 2}));
    EXPECT_EQ(top[2]["rank"], 3);
    // Negative scores rank below zero.
    ASSERT_EQ(save(players_[1], "-5", "P1").status, 200u);
    EXPECT_EQ(around(1, 1)[0]["rank"], playerCount);
}

// Pages are answered from a cache between saves: each save, even one that only renames a player,
// must show in the next answer of every page it touches, and a page asked again answers the same.
TEST_F(LeaderboardRanksTest, EverySaveShowsInTheNextTopAndAroundMe) {
    const auto top = [&] {
        return client().get("/leaderboards/LEADERBOARD/top?count=100", players_[5].token).json()["data"];
    };
    const auto first = top();
    EXPECT_EQ(top(), first);
    EXPECT_EQ(around(120), around(110));  // one block, ranks 101 to 130
    // A new name at the same score keeps the rank.
    ASSERT_EQ(save(players_[0], "1000", "Renamed").status, 200u);
    auto now = top();
    EXPECT_EQ(now[0]["NAME"], "Renamed");
    EXPECT_EQ(now[0]["rank"], 1);
    EXPECT_EQ(top(), now);
    ASSERT_EQ(save(players_[110], std::to_string(scoreOf(110)), "Renamed too").status, 200u);
    EXPECT_EQ(around(120)[10]["NAME"], "Renamed too");
    // A new score moves the player on every page: into the top, out of its old block.
    ASSERT_EQ(save(players_[125], "2000", "P125").status, 200u);
    now = top();
    EXPECT_EQ(now[0]["NAME"], "P125");
    EXPECT_EQ(now[1]["NAME"], "Renamed");
    const auto block = around(120);
    EXPECT_EQ(block[0]["rank"], 101);
    EXPECT_EQ(block[0]["NAME"], "P99");  // pushed down from rank 100
    EXPECT_EQ(around(125)[0]["rank"], 1);
}

TEST_F(LeaderboardRanksTest, RanksSurviveARestart) {
    ASSERT_EQ(save(players_[0], "1001", "P0").status, 200u);
    ASSERT_EQ(save(players_[0], "1000", "P0").status, 200u);  // now behind P1 and P2
    const auto before = client().get("/leaderboards/LEADERBOARD/top?count=100", players_[5].token).body;
    ASSERT_EQ(stop(SIGTERM), 0);
    start();
    const auto again = signIn(players_[5].userName);
    EXPECT_EQ(client().get("/leaderboards/LEADERBOARD/top?count=100", again.token).body, before);
    // Tie order after a restart still follows who reached the score first.
    ASSERT_EQ(save(players_[3], "1000", "P3").status, 200u);
    auto top = client().get("/leaderboards/LEADERBOARD/top?count=4", again.token).json()["data"];
    EXPECT_EQ(listed(top), (std::vector<int>{1, 2, 0, 3}));
}

TEST_F(LeaderboardRanksTest, PlayersWithoutAScoreAreNotRanked) {
    const auto fresh = registerPlayer("no-score-yet");
    const auto reply = client().get("/leaderboards/LEADERBOARD/around-me?count=100", fresh.token);
    EXPECT_EQ(reply.status, 404u);
    EXPECT_EQ(reply.details(), "NOT_RANKED");
    EXPECT_EQ(client().get("/leaderboards/LEADERBOARD/top?count=100", fresh.token).json()["data"].size(),
              100u);
}

using SmallBoardTest = ServerFixture;

TEST_F(SmallBoardTest, ABoardSmallerThanTheCountAnswersEveryone) {
    start();
    std::vector<Player> players;
    for (int i = 0; i < 5; ++i) {
        players.push_back(registerPlayer("small-" + std::to_string(i)));
        ASSERT_EQ(save(players.back(), std::to_string(i * 10), "S" + std::to_string(i)).status, 200u);
    }
    const auto data =
        client().get("/leaderboards/LEADERBOARD/around-me?count=100", players[2].token).json()["data"];
    ASSERT_EQ(data.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(data[i]["rank"], i + 1);
        EXPECT_EQ(data[i]["NAME"], "S" + std::to_string(4 - i));
    }
}
