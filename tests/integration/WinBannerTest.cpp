// The won moment through the driver: the banner with the game's figures at once, the new-game button three
// seconds later.
#include <gtest/gtest.h>

#include "PlayTable.h"

namespace cascade::test {
namespace {

std::string grouped(long long value) {
    std::string digits = std::to_string(value < 0 ? -value : value), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return (value < 0 ? "-" : "") + out;
}

TEST(WinBanner, ShowsTheScoreTimeAndNewTotalAtOnceAndTheNewGameButtonThreeSecondsLater) {
    TableSpec layout;
    const char* piles[4] = {"PileDiamond", "PileHeart", "PileSpade", "PileClub"};
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 1; rank <= (suit >= 2 ? 12 : 13); ++rank)
            layout[piles[suit]].push_back(std::to_string(suit) + "_" + std::to_string(rank));
    layout["PileTable1"] = {"3_13"};
    layout["PileTable2"] = {"~2_13"};
    PlayTable table(layout, /*drawThree=*/true);  // no clock penalty: the turned-up king makes the score
    table.game.send({{"cmd", "set_setting"}, {"key", "score"}, {"type", "long"}, {"value", 1234567}});
    table.game.step(5.5);
    EXPECT_FALSE(table.object("WinBanner")["active"].get<bool>());

    for (const char* card : {"2_13", "2_13", "2_13"}) {  // turned up, then sent to its foundation
        ASSERT_TRUE(table.tap(card)) << card;
        table.settle();
    }
    ASSERT_TRUE(table.tap("3_13"));
    ASSERT_TRUE(table.tap("3_13"));
    table.game.step(0.1);
    const Json s = table.state();
    ASSERT_EQ(s["gameState"], "gamewon");
    const long long score = s["ScoreSum"].get<long long>();
    ASSERT_GT(score, 0);
    EXPECT_TRUE(table.object("WinBanner")["active"].get<bool>());
    EXPECT_EQ(table.object("WinScore")["text"], grouped(score));
    EXPECT_EQ(table.object("WinTime")["text"], s["timeLabel"]);
    EXPECT_EQ(table.object("WinTotal")["text"], grouped(1234567 + score));
    EXPECT_FALSE(table.object("NewGameButton")["active"].get<bool>());

    table.game.step(2.7);
    EXPECT_FALSE(table.object("NewGameButton")["active"].get<bool>());
    table.game.step(0.3);
    EXPECT_TRUE(table.object("NewGameButton")["active"].get<bool>());
    // The banner stays with the animation until the next game.
    table.game.step(10);
    EXPECT_TRUE(table.object("WinBanner")["active"].get<bool>());
    EXPECT_EQ(table.object("WinScore")["text"], grouped(score));
}

}  // namespace
}  // namespace cascade::test
