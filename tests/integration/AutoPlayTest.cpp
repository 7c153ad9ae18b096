// Many seeded games played to the end through taps, drags and buttons only, with the automated player's
// random mix of side actions and refused moves; every gesture checked against the player's own model.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <thread>

#include "AutoPlayer.h"

namespace cascade::test {
namespace {

std::vector<AutoPlayer::Result> playMany(uint64_t firstSeed, int games, bool drawThree, int undoPercent = 0) {
    std::vector<AutoPlayer::Result> results(static_cast<size_t>(games));
    std::atomic<int> next{0};
    const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 2, 8);
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(workers));
    for (int w = 0; w < workers; ++w)
        pool.emplace_back([&] {
            for (int i = next++; i < games; i = next++) {
                AutoPlayer::Options options;
                options.seed = firstSeed + static_cast<uint64_t>(i);
                options.drawThree = drawThree;
                options.undoPercent = undoPercent;
                results[static_cast<size_t>(i)] = AutoPlayer::play(options);
            }
        });
    for (auto& t : pool) t.join();
    return results;
}

void expectCleanGames(const std::vector<AutoPlayer::Result>& results) {
    int won = 0, moves = 0, mixed = 0, refused = 0;
    for (const auto& r : results) {
        for (const auto& p : r.problems) ADD_FAILURE() << p;
        won += r.won ? 1 : 0;
        moves += r.moves;
        mixed += r.mixed;
        refused += r.refused;
        EXPECT_GT(r.moves, 0) << "seed " << r.seed;
        if (r.won) {
            EXPECT_EQ(r.foundationCards, 52) << "seed " << r.seed;
        }
    }
    // The strategy is simple, but some deals fall to it; a player that never wins points at broken moves.
    EXPECT_GT(won, 0);
    // The wider mix ran, and the game refused every move the player expected it to refuse.
    EXPECT_GT(mixed, 0);
    EXPECT_GT(refused, 0);
    std::cout << results.size() << " games, " << won << " won, " << moves << " moves, " << mixed
              << " actions of the wider mix, " << refused << " refused moves\n";
}

TEST(AutoPlay, DrawThreeGamesKeepEveryRuleAndTheScore) {
    expectCleanGames(playMany(1000, 150, true));
}

TEST(AutoPlay, DrawOneGamesKeepEveryRuleAndTheScoreWithTheClock) {
    expectCleanGames(playMany(5000, 50, false));
}

// Moves mixed with undos of one to three steps: after each undo the table, the score and the score-once marks
// are the ones before the step, and the game plays on from there by the same rules.
TEST(AutoPlay, UndosInterleavedWithMovesPutBackTheTableBeforeEachStep) {
    for (const bool drawThree : {true, false}) {
        const auto results = playMany(drawThree ? 7000 : 8000, 30, drawThree, 30);
        int undos = 0;
        for (const auto& r : results) {
            for (const auto& p : r.problems) ADD_FAILURE() << p;
            undos += r.undos;
        }
        EXPECT_GT(undos, 100) << (drawThree ? "draw three" : "draw one");
        std::cout << results.size() << " games with " << undos << " undos ("
                  << (drawThree ? "draw three" : "draw one") << ")\n";
    }
}

}  // namespace
}  // namespace cascade::test
