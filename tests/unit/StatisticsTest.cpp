// The figures of a draw mode computed from the games' rows, and the rows that are not games.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/GameRecords.h"
#include "common/Statistics.h"

using namespace cascade;

namespace {

// A game of draw one (or three, with "3" in front) as W (won) or L (lost), with its score and clock.
struct Game {
    // The ending decides the result and a leading 3 the draw mode, so "3W" is a draw-three game
    // that was won and "L" a draw-one game that was lost.
    const char* kind;
    int64_t score;
    int64_t seconds;
};

// Turns the short games into rows in the same order, each dated 60 seconds after the one before,
// so that list order and date order agree. The number of moves is a fixed 50, which no figure here
// depends on.
std::vector<GameRecord> recordsOf(const std::vector<Game>& games) {
    std::vector<GameRecord> out;
    int64_t date = 1'700'000'000;
    for (const Game& game : games) {
        const std::string kind = game.kind;
        out.push_back({date += 60, kind.starts_with("3"), game.score, game.seconds, kind.ends_with("W"), 50});
    }
    return out;
}

// One list of games with the figures expected for the chosen mode. An empty bestScore means no
// game was played in that mode, and an empty fastestWin means none was won.
struct FiguresCase {
    const char* what;
    std::vector<Game> games;
    bool drawThree;
    int played, won;
    double winRate;
    std::optional<int64_t> bestScore, fastestWin;
    int currentStreak, longestStreak;
    int64_t totalSeconds;
};

class FiguresFromRecords : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(FiguresFromRecords, AreComputedPerDrawMode) {
    const FiguresCase& c = GetParam();
    const Statistics f = Statistics::of(recordsOf(c.games), c.drawThree);
    EXPECT_EQ(f.played, c.played);
    EXPECT_EQ(f.won, c.won);
    // Compared with a tolerance of a few units in the last place, as a rate such as 2 of 3 has no
    // exact binary value.
    EXPECT_DOUBLE_EQ(f.winRate, c.winRate);
    EXPECT_EQ(f.bestScore, c.bestScore);
    EXPECT_EQ(f.fastestWin, c.fastestWin);
    EXPECT_EQ(f.currentStreak, c.currentStreak);
    EXPECT_EQ(f.longestStreak, c.longestStreak);
    EXPECT_EQ(f.totalSeconds, c.totalSeconds);
}

// In the third case the results are W L W W W: 4 of 5 won gives 0.8, the loss cuts the streak so
// that both streaks are 3, and the clocks add up to 300 + 100 + 250 + 400 + 500 = 1550. Lost games
// count for the best score and the total time, but not for the fastest win.
INSTANTIATE_TEST_SUITE_P(
    Cases, FiguresFromRecords,
    ::testing::Values(
        FiguresCase{"no games", {}, false, 0, 0, 0, std::nullopt, std::nullopt, 0, 0, 0},
        FiguresCase{"one game lost", {{"L", -40, 75}}, false, 1, 0, 0, -40, std::nullopt, 0, 0, 75},
        FiguresCase{"a streak running at the end",
                    {{"W", 3000, 300}, {"L", 200, 100}, {"W", 2800, 250}, {"W", 3100, 400}, {"W", 2500, 500}},
                    false,
                    5,
                    4,
                    0.8,
                    3100,
                    250,
                    3,
                    3,
                    1550},
        FiguresCase{"the longest streak broken by a loss",
                    {{"W", 1, 10}, {"W", 2, 20}, {"W", 3, 30}, {"L", 4, 40}, {"W", 5, 50}},
                    false,
                    5,
                    4,
                    0.8,
                    5,
                    10,
                    1,
                    3,
                    150},
        FiguresCase{"the last game lost ends the current streak",
                    {{"W", 1, 10}, {"W", 2, 20}, {"L", 0, 5}},
                    false,
                    3,
                    2,
                    2.0 / 3,
                    2,
                    10,
                    0,
                    2,
                    35},
        FiguresCase{"a game lost may hold the best score, and a quick loss is no fastest win",
                    {{"W", 900, 600}, {"L", 1200, 30}},
                    false,
                    2,
                    1,
                    0.5,
                    1200,
                    600,
                    0,
                    1,
                    630},
        FiguresCase{"scores all below zero",
                    {{"L", -300, 90}, {"L", -20, 60}},
                    false,
                    2,
                    0,
                    0,
                    -20,
                    std::nullopt,
                    0,
                    0,
                    150},
        FiguresCase{"the other mode's games neither count nor break a streak",
                    {{"W", 100, 100}, {"3L", 9999, 1}, {"W", 200, 90}, {"3W", 5000, 2}},
                    false,
                    2,
                    2,
                    1,
                    200,
                    90,
                    2,
                    2,
                    190},
        FiguresCase{"draw three on its own",
                    {{"W", 100, 100}, {"3L", 9999, 1}, {"3W", 5000, 2}},
                    true,
                    2,
                    1,
                    0.5,
                    9999,
                    2,
                    1,
                    1,
                    3}),
    [](const ::testing::TestParamInfo<FiguresCase>& info) {
        // The description becomes part of the test's name, where googletest allows only letters,
        // digits and underscores: "no games" turns into "no_games". Two descriptions must
        // therefore still differ after the replacement.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(Figures, TheChartHoldsTheLastThirtyGamesOfTheModeOldestFirst) {
    std::vector<Game> games;
    games.reserve(75);
    // Odd numbers become draw-three wins and even ones draw-one losses, so 20 of the 40 games
    // belong to the mode asked for, too few to fill the chart.
    for (int i = 0; i < 40; ++i) games.push_back({i % 2 ? "3W" : "L", i, 10});
    const Statistics f = Statistics::of(recordsOf(games), false);
    ASSERT_EQ(f.played, 20);
    ASSERT_EQ(f.lastGames.size(), 20U);
    // Now 55 draw-one games exist, the newest 35 scoring 100 to 134. The last thirty of them score
    // 105 to 134, so the oldest shown has 105.
    for (int i = 0; i < 35; ++i) games.push_back({"W", 100 + i, 10});
    const Statistics more = Statistics::of(recordsOf(games), false);
    ASSERT_EQ(more.lastGames.size(), static_cast<size_t>(Statistics::kChartGames));
    EXPECT_EQ(more.lastGames.front().score, 105);
    EXPECT_EQ(more.lastGames.back().score, 134);
    EXPECT_TRUE(more.lastGames.back().won);
}

TEST(Figures, TheWinRateInPercentSaysAllOrNoneOnlyWhenItIsSo) {
    struct Case {
        int played, won, percent;
    };
    // Rates round to the nearest whole number, so 1 of 8 is 12.5 and gives 13. At the ends
    // rounding gives way: 199 of 200 is 99.5 but stays 99, and 1 of 201 is just under 0.5 but
    // shows 1, so that 100 and 0 are kept for all and none.
    const Case cases[] = {{0, 0, 0},      {1, 1, 100}, {2, 1, 50},      {3, 2, 67},   {8, 1, 13},
                          {200, 199, 99}, {201, 1, 1}, {1000, 999, 99}, {1000, 1, 1}, {5, 0, 0}};
    for (const Case& c : cases) {
        Statistics f;
        f.played = c.played;
        f.won = c.won;
        // With no games the rate is 0, which avoids dividing by zero.
        f.winRate = c.played > 0 ? static_cast<double>(c.won) / c.played : 0;
        EXPECT_EQ(f.winPercent(), c.percent) << c.won << " of " << c.played;
    }
}

// ---- rows that are not games

Settings::Row row(std::vector<Settings::Cell> cells) {
    return cells;
}

// A row holds date, draw mode, score, clock, result and moves, in this order. The two flags must
// be 0 or 1, and only the score may be negative.
TEST(GameRows, OnlyRowsOfSixSoundIntegersAreGames) {
    // A cell without a value, as opposed to one that holds a value of the wrong type.
    const Settings::Cell none;
    const auto i = [](int64_t v) { return Settings::Cell(Settings::Value(v)); };
    const auto text = [](const char* v) { return Settings::Cell(Settings::Value(std::string(v))); };
    struct Case {
        const char* what;
        Settings::Row row;
        const char* why;  // empty: a game
    };
    // A row of three cells is reported at the first one it lacks, the clock. The clock of 2 to the
    // power 40 is 1099511627776, far above the int limit of 2147483647, and is refused with the
    // same message as negative numbers.
    const Case cases[] = {
        {"a game", row({i(1'766'000'000), i(1), i(-250), i(600), i(0), i(88)}), ""},
        {"a score as text", row({i(1), i(0), text("100"), i(60), i(1), i(5)}), "score is not an integer"},
        {"a missing clock", row({i(1), i(0), i(100), none, i(1), i(5)}), "seconds is not an integer"},
        {"a short row", row({i(1), i(0), i(100)}), "seconds is not an integer"},
        {"a draw mode of 2", row({i(1), i(2), i(100), i(60), i(1), i(5)}), "drawThree is 2"},
        {"won as -1", row({i(1), i(0), i(100), i(60), i(-1), i(5)}), "won is -1"},
        {"a negative clock", row({i(1), i(0), i(100), i(-60), i(1), i(5)}), "a negative date"},
        {"a clock past the int range", row({i(1), i(0), i(100), i(int64_t{1} << 40), i(1), i(5)}),
         "a negative date"},
        {"negative moves", row({i(1), i(0), i(100), i(60), i(1), i(-5)}), "a negative date"},
        {"a negative date", row({i(-1), i(0), i(100), i(60), i(1), i(5)}), "a negative date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        const std::optional<GameRecord> record = GameRecords::fromRow(c.row, why);
        if (std::string(c.why).empty()) {
            ASSERT_TRUE(record.has_value()) << why;
            EXPECT_EQ(*record, (GameRecord{1'766'000'000, true, -250, 600, false, 88}));
        } else {
            EXPECT_FALSE(record.has_value());
            // Only a fragment is looked for, so the full message may say more than the table does.
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
}

}  // namespace
