// Undo through the game's own controls, in a game process: ButtonUndo, the U and Ctrl+Z keys, and the
// driver's undo, with the state's canUndo and undoSteps; closed during the deal and the pause.
#include <gtest/gtest.h>

#include "DriverProcess.h"
#include "PlayTable.h"

namespace cascade::test {
namespace {

using Strings = std::vector<std::string>;

TEST(UndoControls, TheButtonAndBothKeysTakeBackATurnUpAndAMoveWithTheirPoints) {
    PlayTable t(TableSpec{{"PileTable1", {"~1_5", "2_6"}}, {"PileTable2", {"1_7"}}});
    Json s = t.state();
    EXPECT_FALSE(s["canUndo"].get<bool>());
    EXPECT_EQ(s["undoSteps"], 0);
    const int64_t score = s["ScoreSum"].get<int64_t>(), clock = s["actualTime"].get<int64_t>();

    ASSERT_TRUE(t.drag("2_6", "1_7"));
    t.settle();
    ASSERT_TRUE(t.tap("1_5"));  // turns up the uncovered five
    t.settle();
    s = t.state();
    ASSERT_EQ(PlayTable::names(s, "PileTable1"), Strings{"1_5"});
    EXPECT_TRUE(s["canUndo"].get<bool>());
    EXPECT_EQ(s["undoSteps"], 2);

    ASSERT_TRUE(t.tap("ButtonUndo"));
    t.settle();
    s = t.state();
    EXPECT_EQ(PlayTable::names(s, "PileTable1"), Strings{"~1_5"});
    EXPECT_EQ(s["undoSteps"], 1);
    EXPECT_EQ(PlayTable::count(s["sounds"], "slide"), 1);

    t.game.send({{"cmd", "key"}, {"key", "u"}});
    t.settle();
    s = t.state();
    EXPECT_EQ(PlayTable::names(s, "PileTable1"), (Strings{"~1_5", "2_6"}));
    EXPECT_EQ(PlayTable::names(s, "PileTable2"), Strings{"1_7"});
    EXPECT_EQ(s["undoSteps"], 0);
    EXPECT_FALSE(s["canUndo"].get<bool>());
    // Draw one: the clock took its points meanwhile, the turn-up's points are gone.
    EXPECT_EQ(s["ScoreSum"].get<int64_t>(), score - (s["actualTime"].get<int64_t>() - clock));
    EXPECT_EQ(s["scoreLabel"], std::to_string(s["ScoreSum"].get<int64_t>()));

    ASSERT_TRUE(t.tap("1_7"));
    ASSERT_TRUE(t.tap("PileTable3"));  // no king: refused, no step
    t.settle();
    EXPECT_EQ(t.state()["undoSteps"], 0);
    EXPECT_EQ(t.game.send({{"cmd", "key"}, {"key", "ctrl+z"}})["ok"], true);
    EXPECT_EQ(t.game.send({{"cmd", "undo"}})["undone"], false);
    EXPECT_EQ(t.game.send({{"cmd", "key"}, {"key", "ctrl+1"}})["ok"], false);
}

TEST(UndoControls, IsClosedDuringTheDealAndThePause) {
    DriverProcess game({"--seed", "3", "--scene", "Game-Landscape"});
    game.send({{"cmd", "frames"}, {"n", 5}, {"dt", 0.1}});
    Json s = game.state();
    ASSERT_EQ(s["gameState"], "begin");
    EXPECT_FALSE(s["canUndo"].get<bool>());
    EXPECT_EQ(game.send({{"cmd", "undo"}})["undone"], false);

    game.send({{"cmd", "frames"}, {"n", 60}, {"dt", 0.1}});
    s = game.state();
    ASSERT_EQ(s["gameState"], "playing");
    game.send({{"cmd", "tap"}, {"object", s["piles"]["PileDraw"].back()[0]}});
    game.send({{"cmd", "tap"}, {"object", "PauseButton"}});
    s = game.state();
    ASSERT_EQ(s["gameState"], "pausing");
    EXPECT_EQ(s["undoSteps"], 1);
    EXPECT_FALSE(s["canUndo"].get<bool>());
    EXPECT_EQ(game.send({{"cmd", "undo"}})["undone"], false);
    game.send({{"cmd", "tap"}, {"object", "ButtonResume"}});
    EXPECT_EQ(game.send({{"cmd", "undo"}})["undone"], true);
    EXPECT_EQ(game.state()["piles"]["PileWaste"].size(), 0u);
}

}  // namespace
}  // namespace cascade::test
