// From a table one move away from the auto-complete to the win and its animation, through the driver only.
#include <gtest/gtest.h>

#include "PlayTable.h"

namespace cascade::test {
namespace {

TEST(AutoCompleteWin, TheButtonFinishesTheGameAndTheCardsFall) {
    PlayTable table(courtsLeftToFinish());  // all 52 cards are named: stock and waste stay empty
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

// Foundations up to `upTo` of every suit, the rest where the case puts it.
bool shown(PlayTable& table, const std::string& name) {
    return table.object(name)["active"].get<bool>();
}

TEST(AutoCompleteWin, APressWhileCardsAreSelectedStillSendsEveryListedCard) {
    for (const std::vector<std::string>& selected : {std::vector<std::string>{"3_11"}, {"1_12", "3_11"}}) {
        SCOPED_TRACE(selected.front());
        PlayTable table(courtsLeftToFinish());
        ASSERT_TRUE(table.tap(selected.front()));
        ASSERT_EQ(PlayTable::selection(table.state()), selected);
        ASSERT_TRUE(table.tap("ButtonSolve"));
        EXPECT_TRUE(table.state()["borders"].empty());
        table.game.step(2);
        const Json s = table.state();
        EXPECT_EQ(s["gameState"], "gamewon");
        for (const char* pile : {"PileDiamond", "PileHeart", "PileSpade", "PileClub"})
            EXPECT_EQ(s["piles"][pile].size(), 13u) << pile;
    }
}

TEST(AutoCompleteWin, AnAutoCompleteLeftUnfinishedGivesBothButtonsBack) {
    TableSpec layout = foundationsUpTo(10);
    for (const char* card : {"0_11", "0_12", "0_13", "1_11", "1_12", "1_13", "2_11", "2_12", "2_13"})
        layout[card[0] == '0' ? "PileDiamond" : card[0] == '1' ? "PileHeart" : "PileSpade"].push_back(card);
    layout["PileTable1"] = {"3_11"};
    layout["PileTable2"] = {"3_12"};
    layout["PileTable3"] = {"3_13"};
    PlayTable table(layout);
    ASSERT_TRUE(table.state()["ButtonSolve"].get<bool>());
    ASSERT_TRUE(table.tap("ButtonSolve"));
    EXPECT_FALSE(shown(table, "PauseButton"));
    // Input goes on while the clubs go up: the player takes the king of hearts back down to a column.
    ASSERT_TRUE(table.drag("1_13", "PileTable5"));
    table.game.step(1);
    Json s = table.state();
    EXPECT_EQ(PlayTable::names(s, "PileTable5"), std::vector<std::string>{"1_13"});
    EXPECT_EQ(s["piles"]["PileClub"].size(), 13u);
    EXPECT_EQ(s["gameState"], "playing");
    EXPECT_FALSE(s["solving"].get<bool>());
    EXPECT_TRUE(s["ButtonSolve"].get<bool>());
    EXPECT_TRUE(shown(table, "PauseButton"));
    // Pressed again, it finishes the game.
    ASSERT_TRUE(table.tap("ButtonSolve"));
    table.game.step(0.5);
    EXPECT_EQ(table.state()["gameState"], "gamewon");
}

TEST(AutoCompleteWin, AGameFinishedByHandHidesTheButton) {
    TableSpec layout = foundationsUpTo(13);
    layout["PileClub"].pop_back();
    layout["PileTable1"] = {"3_13"};
    PlayTable table(layout);
    ASSERT_TRUE(table.state()["ButtonSolve"].get<bool>());
    ASSERT_TRUE(table.tap("3_13"));
    ASSERT_TRUE(table.tap("3_13"));
    table.game.step(0.1);
    const Json s = table.state();
    EXPECT_EQ(s["gameState"], "gamewon");
    EXPECT_FALSE(s["ButtonSolve"].get<bool>());
}

TEST(AutoCompleteWin, NoHintDuringTheDealOfAGameStartedLongAfterLaunch) {
    DriverProcess game({"--seed", "3", "--scene", "Game-Landscape"});
    game.step(11);
    ASSERT_TRUE(game.send({{"cmd", "click"}, {"object", "NewGameButton"}})["ok"].get<bool>());
    ASSERT_TRUE(game.send({{"cmd", "click"}, {"object", "ButtonOk"}})["ok"].get<bool>());
    game.step(1.6);
    ASSERT_EQ(game.state()["gameState"], "begin");
    // Frame by frame through the deal: nothing is outlined.
    int hintAtFrame = -1;
    for (int frame = 0; frame < 400 && game.state()["gameState"] == "begin"; ++frame) {
        game.send({{"cmd", "frames"}, {"n", 1}});
        if (hintAtFrame < 0 && !game.state()["hint"].empty()) hintAtFrame = frame;
    }
    EXPECT_EQ(hintAtFrame, -1) << "a hint showed during the deal";
    ASSERT_EQ(game.state()["gameState"], "playing");
    // The idle time starts with play.
    game.step(9.8);
    EXPECT_TRUE(game.state()["hint"].empty());
    game.step(0.3);
    EXPECT_FALSE(game.state()["hint"].empty());
}

}  // namespace
}  // namespace cascade::test
