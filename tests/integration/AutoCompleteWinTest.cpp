// From a table one move away from the auto-complete to the win and its animation, through the driver only.
#include <gtest/gtest.h>

#include "PlayTable.h"

namespace cascade::test {
namespace {

TEST(AutoCompleteWin, TheButtonFinishesTheGameAndTheCardsFall) {
    // Foundations up to the tens; the court cards face up in four columns: the auto-complete is offered.
    TableSpec layout;
    const char* piles[4] = {"PileDiamond", "PileHeart", "PileSpade", "PileClub"};
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 1; rank <= 10; ++rank)
            layout[piles[suit]].push_back(std::to_string(suit) + "_" + std::to_string(rank));
    layout["PileTable1"] = {"2_13", "1_12", "3_11"};
    layout["PileTable2"] = {"1_13", "3_12", "0_11"};
    layout["PileTable3"] = {"3_13", "0_12", "2_11"};
    layout["PileTable4"] = {"0_13", "2_12", "1_11"};
    PlayTable table(layout);  // all 52 cards are named: stock and waste stay empty
    Json s = table.state();
    ASSERT_TRUE(s["piles"]["PileDraw"].empty());
    EXPECT_TRUE(s["ButtonSolve"].get<bool>());
    table.game.send({{"cmd", "set_setting"}, {"key", "endAnimation"}, {"type", "bool"}, {"value", true}});
    ASSERT_TRUE(table.game.send({{"cmd", "set_random"}, {"values", {1}}})["ok"].get<bool>());
    ASSERT_TRUE(table.tap("ButtonSolve"));
    s = table.state();
    EXPECT_TRUE(s["solving"].get<bool>());
    EXPECT_FALSE(s["ButtonSolve"].get<bool>());
    long suits = PlayTable::count(s["sounds"], "suit");
    table.game.step(2);
    s = table.state();
    suits += PlayTable::count(s["sounds"], "suit");
    EXPECT_EQ(s["gameState"], "gamewon");
    EXPECT_EQ(s["_endAnimationType"], 1);
    EXPECT_EQ(suits, 12);
    EXPECT_EQ(PlayTable::count(s["sounds"], "win"), 1);
    EXPECT_EQ(s["piles"]["PileClub"].size(), 13u);
    // The falling cards: borders on the falling ones, then their fireworks; at the end no card is left.
    table.game.step(3);
    bool sawBorder = false, sawFirework = false;
    const Json effects = table.state()["effects"];
    for (const Json& e : effects) {
        sawBorder |= e["template"] == "Boder";
        sawFirework |= e["template"] == "fireWork";
    }
    EXPECT_TRUE(sawBorder) << effects.dump();
    EXPECT_TRUE(sawFirework) << effects.dump();
    table.game.step(30);
    for (const char* card : {"0_1", "0_13", "3_13", "2_7"})
        EXPECT_FALSE(table.object(card)["exists"].get<bool>()) << card;
    EXPECT_TRUE(table.object("blackBG")["active"].get<bool>());
}

TEST(AutoCompleteWin, IdleHintOutlinesAMoveAndAPressRemovesIt) {
    PlayTable table({{"PileWaste", {"1_5"}}, {"PileHeart", {"1_1", "1_2", "1_3", "1_4"}}});
    // A press starts the idle time afresh; ten seconds later the hint shows.
    table.game.send({{"cmd", "tap_at"}, {"x", 0}, {"y", -4.8}});
    table.game.step(9.5);
    EXPECT_TRUE(table.state()["hint"].empty());
    table.game.step(0.6);
    EXPECT_EQ(PlayTable::strings(table.state()["hint"]), (std::vector<std::string>{"1_4", "1_5"}));
    table.game.send({{"cmd", "tap_at"}, {"x", 0}, {"y", -4.8}});
    EXPECT_TRUE(table.state()["hint"].empty());
}

}  // namespace
}  // namespace cascade::test
