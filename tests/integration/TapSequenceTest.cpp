// Taps through the real event system: selection, tap-to-move, double taps and the shared tap counter.
#include <gtest/gtest.h>

#include "PlayTable.h"

namespace cascade::test {
namespace {

using Strings = std::vector<std::string>;

TEST(TapSequence, StockTapDrawsAndSelectsNothing) {
    PlayTable t(TableSpec{{"PileTable1", {"1_7"}}});
    ASSERT_TRUE(t.tap("1_7"));
    const std::string top = t.state()["piles"]["PileDraw"].back()[0];
    ASSERT_TRUE(t.tap(top));
    const Json s = t.state();
    EXPECT_EQ(PlayTable::names(s, "PileWaste"), Strings{top});
    EXPECT_TRUE(s["dragPile"].empty());
    EXPECT_TRUE(s["borders"].empty());
    EXPECT_EQ(s["countDuplicateTableClick"], 0);
    EXPECT_EQ(PlayTable::strings(s["sounds"]), Strings{"slide"});
}

TEST(TapSequence, ATapOnAColumnWithAFaceDownTopTurnsItUp) {
    PlayTable t(TableSpec{{"PileTable3", {"~2_4", "~1_9"}}});
    ASSERT_TRUE(t.tap("2_4"));  // any card of the column: the top card turns
    const Json s = t.state();
    EXPECT_EQ(PlayTable::names(s, "PileTable3"), (Strings{"~2_4", "1_9"}));
    EXPECT_TRUE(s["dragPile"].empty());
    EXPECT_EQ(s["countDuplicateTableClick"], 0);
    EXPECT_EQ(PlayTable::strings(s["sounds"]), (Strings{"flip", "win_score"}));
}

TEST(TapSequence, TwoTapsOnATopCardSendItToAFoundation) {
    PlayTable t(TableSpec{{"PileTable2", {"~0_9", "3_1"}}, {"PileTable4", {"2_6"}}});
    ASSERT_TRUE(t.tap("3_1"));
    Json s = t.state();
    EXPECT_EQ(PlayTable::selection(s), Strings{"3_1"});
    EXPECT_EQ(PlayTable::strings(s["borders"]), Strings{"3_1"});
    EXPECT_EQ(s["countDuplicateTableClick"], 1);
    EXPECT_EQ(PlayTable::strings(s["sounds"]), Strings{"pick"});
    ASSERT_TRUE(t.tap("3_1"));
    s = t.state();
    EXPECT_EQ(PlayTable::names(s, "PileDiamond"), Strings{"3_1"});  // the first foundation, whatever the suit
    EXPECT_TRUE(s["dragPile"].empty());
    EXPECT_TRUE(s["borders"].empty());
    EXPECT_EQ(s["countDuplicateTableClick"], 0);
    EXPECT_EQ(PlayTable::strings(s["sounds"]), (Strings{"suit", "win_score"}));

    // A card no foundation takes: "drop_false" and nothing stays selected.
    t.settle();
    ASSERT_TRUE(t.tap("2_6"));
    ASSERT_TRUE(t.tap("2_6"));
    s = t.state();
    EXPECT_EQ(PlayTable::names(s, "PileTable4"), Strings{"2_6"});
    EXPECT_TRUE(s["dragPile"].empty());
    EXPECT_EQ(s["countDuplicateTableClick"], 0);
    EXPECT_EQ(PlayTable::strings(s["sounds"]), (Strings{"pick", "drop_false"}));
}

TEST(TapSequence, ARunIsSelectedWholeBroughtToTheFrontAndNeverGoesToAFoundation) {
    PlayTable t(TableSpec{{"PileTable5", {"~0_2", "3_9", "1_8", "2_7"}}, {"PileTable6", {"2_5"}}});
    ASSERT_TRUE(t.tap("1_8"));
    Json s = t.state();
    EXPECT_EQ(PlayTable::selection(s), (Strings{"1_8", "2_7"}));
    EXPECT_EQ(PlayTable::strings(s["borders"]), (Strings{"1_8", "2_7"}));
    const int last = t.object("2_7")["siblingIndex"];
    EXPECT_EQ(t.object("1_8")["siblingIndex"], last - 1);
    EXPECT_GT(last, t.object("2_5")["siblingIndex"].get<int>());
    ASSERT_TRUE(t.tap("1_8"));
    s = t.state();
    EXPECT_EQ(PlayTable::names(s, "PileTable5"), (Strings{"~0_2", "3_9", "1_8", "2_7"}));
    EXPECT_TRUE(s["dragPile"].empty());
    EXPECT_EQ(PlayTable::count(s["sounds"], "drop_false"), 1);

    // A face-down card under a face-up run selects the whole face-up run.
    t.settle();
    ASSERT_TRUE(t.tap("0_2"));
    EXPECT_EQ(PlayTable::selection(t.state()), (Strings{"3_9", "1_8", "2_7"}));
}

TEST(TapSequence, TapToMoveAndTheRefusedTargetBecomesTheSelection) {
    PlayTable t(TableSpec{{"PileTable1", {"~3_4", "1_7"}}, {"PileTable2", {"2_8"}}, {"PileTable3", {"0_8"}}});
    ASSERT_TRUE(t.tap("1_7"));
    ASSERT_TRUE(t.tap("0_8"));  // red on red
    Json s = t.state();
    EXPECT_EQ(PlayTable::names(s, "PileTable1"), (Strings{"~3_4", "1_7"}));
    EXPECT_EQ(PlayTable::selection(s), Strings{"0_8"});
    EXPECT_EQ(s["countDuplicateTableClick"], 1);
    EXPECT_EQ(PlayTable::strings(s["sounds"]), (Strings{"pick", "drop_false", "pick"}));
    // One more tap on it is its second tap: no foundation takes an eight.
    ASSERT_TRUE(t.tap("0_8"));
    s = t.state();
    EXPECT_TRUE(s["dragPile"].empty());
    EXPECT_EQ(s["countDuplicateTableClick"], 0);
    EXPECT_EQ(PlayTable::strings(s["sounds"]), Strings{"drop_false"});

    t.settle();
    ASSERT_TRUE(t.tap("1_7"));
    ASSERT_TRUE(t.tap("2_8"));
    s = t.state();
    EXPECT_EQ(PlayTable::names(s, "PileTable2"), (Strings{"2_8", "1_7"}));
    EXPECT_EQ(PlayTable::names(s, "PileTable1"), Strings{"~3_4"});  // uncovered, still face down
    EXPECT_TRUE(s["dragPile"].empty());
    EXPECT_TRUE(s["borders"].empty());
    EXPECT_EQ(s["countDuplicateTableClick"], 0);
    EXPECT_EQ(PlayTable::strings(s["sounds"]), (Strings{"pick", "drop_true"}));
}

TEST(TapSequence, EmptyColumnsTakeKingsAndARefusedFrameLeavesTheCounterAtOne) {
    PlayTable t(TableSpec{{"PileTable1", {"~0_3", "2_12"}},
                          {"PileTable2", {"3_13", "1_12"}},
                          {"PileTable4", {"0_9"}},
                          {"PileTable5", {"~1_2", "3_5"}}});
    ASSERT_TRUE(t.tap("2_12"));
    ASSERT_TRUE(t.tap("PileTable3"));
    Json s = t.state();
    EXPECT_EQ(PlayTable::names(s, "PileTable1"), (Strings{"~0_3", "2_12"}));
    EXPECT_TRUE(s["dragPile"].empty());
    EXPECT_EQ(s["countDuplicateTableClick"], 1);
    EXPECT_EQ(PlayTable::count(s["sounds"], "drop_false"), 1);
    // With the counter at 1 and nothing selected, the next tap on a column is a double tap of its top card:
    // tapping the nine tries to send it to a foundation at once.
    ASSERT_TRUE(t.tap("0_9"));
    s = t.state();
    EXPECT_TRUE(s["dragPile"].empty());
    EXPECT_EQ(s["countDuplicateTableClick"], 0);
    EXPECT_EQ(PlayTable::strings(s["sounds"]), Strings{"drop_false"});

    ASSERT_TRUE(t.tap("3_13"));
    ASSERT_TRUE(t.tap("PileTable3"));
    s = t.state();
    EXPECT_EQ(PlayTable::names(s, "PileTable3"), (Strings{"3_13", "1_12"}));
    EXPECT_TRUE(s["piles"]["PileTable2"].empty());
    EXPECT_EQ(PlayTable::count(s["sounds"], "drop_true"), 1);
}

TEST(TapSequence, OnlyTheTopWasteCardCanBeSelectedInDrawThree) {
    PlayTable t(TableSpec{{"PileWaste", {"0_6", "2_11", "1_4"}}, {"PileTable1", {"3_5"}}}, true, "playing",
                3);
    ASSERT_TRUE(t.tap("2_11"));
    Json s = t.state();
    EXPECT_TRUE(s["dragPile"].empty());
    EXPECT_EQ(PlayTable::strings(s["sounds"]), Strings{"pick"});
    // The tap still counted: the next tap on the waste is a double tap of its top card.
    EXPECT_EQ(s["countDuplicateTableClick"], 1);
    ASSERT_TRUE(t.tap("1_4"));
    s = t.state();
    EXPECT_TRUE(s["dragPile"].empty());
    EXPECT_EQ(PlayTable::names(s, "PileWaste"), (Strings{"0_6", "2_11", "1_4"}));
    EXPECT_EQ(PlayTable::strings(s["sounds"]), Strings{"drop_false"});

    // The top card moves by tap-to-move and narrows the fan.
    ASSERT_TRUE(t.tap("1_4"));
    ASSERT_TRUE(t.tap("3_5"));
    s = t.state();
    EXPECT_EQ(PlayTable::names(s, "PileTable1"), (Strings{"3_5", "1_4"}));
    EXPECT_EQ(s["CardsToDraw"], 2);
}

TEST(TapSequence, AFoundationCardIsSelectedAgainAndAgainButNeverDoubleTapped) {
    PlayTable t(TableSpec{{"PileHeart", {"1_1"}}});
    ASSERT_TRUE(t.tap("1_1"));
    Json s = t.state();
    EXPECT_EQ(PlayTable::selection(s), Strings{"1_1"});
    EXPECT_EQ(s["countDuplicateTableClick"], 0);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(t.tap("1_1"));
        s = t.state();
        EXPECT_EQ(PlayTable::selection(s), Strings{"1_1"});
        EXPECT_EQ(PlayTable::names(s, "PileHeart"), Strings{"1_1"});
        EXPECT_EQ(s["countDuplicateTableClick"], 1);
        EXPECT_EQ(PlayTable::strings(s["sounds"]), (Strings{"drop_false", "pick"}));
    }
}

TEST(TapSequence, ABackgroundTapDropsTheSelectionAndTheCounterSurvives) {
    PlayTable t(TableSpec{{"PileTable1", {"~0_5", "2_9"}}, {"PileTable2", {"3_1"}}});
    ASSERT_TRUE(t.tap("2_9"));
    ASSERT_TRUE(t.tap("Felt"));
    Json s = t.state();
    EXPECT_TRUE(s["dragPile"].empty());
    EXPECT_TRUE(s["borders"].empty());
    EXPECT_EQ(s["countDuplicateTableClick"], 1);
    EXPECT_EQ(PlayTable::count(s["log"], "Background Clicked!"), 1);
    // So the next tap on another column's face-up card is a double tap of that column's top card.
    ASSERT_TRUE(t.tap("3_1"));
    s = t.state();
    EXPECT_EQ(PlayTable::names(s, "PileDiamond"), Strings{"3_1"});
    EXPECT_EQ(PlayTable::strings(s["sounds"]), (Strings{"suit", "win_score"}));
}

TEST(TapSequence, DuringTheDealTapsSelectButMoveAndFlipNothing) {
    PlayTable t(TableSpec{{"PileTable1", {"1_7"}}, {"PileTable2", {"2_8"}}, {"PileTable3", {"~0_4"}}}, false,
                "begin");
    ASSERT_TRUE(t.tap("1_7"));
    ASSERT_TRUE(t.tap("2_8"));
    ASSERT_TRUE(t.tap("0_4"));
    const Json s = t.state();
    EXPECT_EQ(PlayTable::names(s, "PileTable1"), Strings{"1_7"});
    EXPECT_EQ(PlayTable::names(s, "PileTable3"), Strings{"~0_4"});
    EXPECT_EQ(PlayTable::count(s["sounds"], "drop_true"), 0);
    EXPECT_EQ(PlayTable::count(s["sounds"], "drop_false"), 0);
    EXPECT_EQ(PlayTable::count(s["sounds"], "flip"), 0);
    EXPECT_EQ(PlayTable::count(s["sounds"], "pick"), 3);  // selecting still works
}

TEST(TapSequence, RecyclingTheWasteEndsASelectionOfAWasteCard) {
    // The spare cards lie face down on the last column, so the stock is empty.
    PlayTable t(TableSpec{{"PileWaste", {"0_5", "1_7"}}, {"PileTable1", {"2_8"}}}, false, "playing", -1,
                "PileTable7");
    ASSERT_TRUE(t.tap("1_7"));
    ASSERT_EQ(PlayTable::selection(t.state()), Strings{"1_7"});
    ASSERT_TRUE(t.tap("PileDraw"));
    Json s = t.state();
    EXPECT_EQ(PlayTable::names(s, "PileDraw"), (Strings{"~1_7", "~0_5"}));
    EXPECT_TRUE(s["dragPile"].empty());
    EXPECT_TRUE(s["borders"].empty());
    EXPECT_EQ(s["countDuplicateTableClick"], 0);
    // The seven went back into the stock: a tap on the eight selects the eight and moves nothing.
    t.settle();
    ASSERT_TRUE(t.tap("2_8"));
    s = t.state();
    EXPECT_EQ(PlayTable::names(s, "PileTable1"), Strings{"2_8"});
    EXPECT_EQ(PlayTable::names(s, "PileDraw"), (Strings{"~1_7", "~0_5"}));
    EXPECT_EQ(PlayTable::selection(s), Strings{"2_8"});
    EXPECT_EQ(PlayTable::strings(s["sounds"]), Strings{"pick"});
}

TEST(TapSequence, ANewGameStartsWithTheTapCounterAtZero) {
    DriverProcess game({"--seed", "3", "--scene", "Game-Landscape"});
    game.step(3.2);
    const auto topOfColumn1 = [&game] {
        return game.state()["piles"]["PileTable1"].back()[0].get<std::string>();
    };
    ASSERT_TRUE(game.send({{"cmd", "tap"}, {"object", topOfColumn1()}})["ok"].get<bool>());
    ASSERT_EQ(game.state()["countDuplicateTableClick"], 1);
    ASSERT_TRUE(game.send({{"cmd", "click"}, {"object", "NewGameButton"}})["ok"].get<bool>());
    ASSERT_TRUE(game.send({{"cmd", "click"}, {"object", "ButtonOk"}})["ok"].get<bool>());
    game.step(1.6);
    ASSERT_EQ(game.state()["gameState"], "begin");  // the new game deals
    game.step(3.2);
    Json s = game.state();
    ASSERT_EQ(s["gameState"], "playing");
    EXPECT_EQ(s["countDuplicateTableClick"], 0);
    // The first tap of the new game is a first tap: it selects.
    const std::string top = topOfColumn1();
    ASSERT_TRUE(game.send({{"cmd", "tap"}, {"object", top}})["ok"].get<bool>());
    s = game.state();
    EXPECT_EQ(PlayTable::selection(s), Strings{top});
    EXPECT_EQ(PlayTable::strings(s["sounds"]), Strings{"pick"});
}

}  // namespace
}  // namespace cascade::test
