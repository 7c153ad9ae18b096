// The auto-complete: when it is offered, the move list, and the run to the win.
#include <gtest/gtest.h>

#include <algorithm>

#include "ArrangedTable.h"
#include "TableFixture.h"
#include "game/PileSuit.h"
#include "game/PileTable.h"
#include "game/Solve.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace cascade::test {
namespace {

using AutoComplete = TableFixture;

std::vector<std::string> names(const std::vector<Card>& list) {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const Card& c : list) out.push_back(c.name());
    return out;
}

// Foundations holding ranks 1..upTo of each suit; the cards above go where the case says.
TableSpec foundationsUpTo(int upTo) {
    TableSpec layout;
    const char* piles[4] = {"PileDiamond", "PileHeart", "PileSpade", "PileClub"};
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 1; rank <= upTo; ++rank) layout[piles[suit]].push_back(Card::nameOf(suit, rank));
    return layout;
}

TEST_F(AutoComplete, MoveListTakesTheLeftmostPlayableCardEachPass) {
    dealt();
    TableSpec layout = foundationsUpTo(11);
    layout["PileTable1"] = {"2_13", "1_12"};
    layout["PileTable4"] = {"1_13", "2_12"};
    layout["PileTable5"] = {"0_13", "3_12"};
    layout["PileTable7"] = {"3_13", "0_12"};
    arrange(game(), layout);
    EXPECT_EQ(names(game()._solve->HitCards()),
              (std::vector<std::string>{"1_12", "2_12", "2_13", "1_13", "3_12", "0_12", "0_13", "3_13"}));
    // The finder only reads copies: the live table is unchanged.
    EXPECT_EQ(game().tablePile[0]->count(), 2);
}

TEST_F(AutoComplete, AnAceWaitingWhileAnotherSuitOpenedTheFirstFoundation) {
    dealt();
    TableSpec layout;
    for (int rank = 1; rank <= 13; ++rank) layout["PileDiamond"].push_back(Card::nameOf(3, rank));  // clubs
    // Every other card lies face up in the columns in descending alternating runs.
    layout["PileTable1"] = {"2_13", "1_12", "2_11", "1_10", "2_9", "1_8", "2_7",
                            "1_6",  "2_5",  "1_4",  "2_3",  "1_2", "2_1"};
    layout["PileTable2"] = {"1_13", "2_12", "1_11", "2_10", "1_9", "2_8", "1_7",
                            "2_6",  "1_5",  "2_4",  "1_3",  "2_2", "1_1"};
    layout["PileTable3"] = {"0_13"};
    for (int rank = 12; rank >= 1; --rank) layout["PileTable3"].push_back(Card::nameOf(0, rank));
    arrange(game(), layout);
    const auto list = game()._solve->HitCards();
    ASSERT_EQ(list.size(), 39u);
    EXPECT_EQ(list.front().name(), "2_1");  // the ace of spades goes first, to the next empty foundation
    run(0.1);
    ASSERT_TRUE(game().ButtonSolve->activeSelf());
    game().Solve();
    run(4.5);
    EXPECT_EQ(GameScript::gameState, GameScript::GameState::gamewon);
    EXPECT_EQ(game().suitPile[1]->firstCard()->name(), "2_1");
    EXPECT_FALSE(game().solving);
}

TEST_F(AutoComplete, OfferedOnlyOnceEveryCardIsFaceUpInTheColumns) {
    dealt();
    TableSpec layout = foundationsUpTo(11);
    // One face-down king keeps the offer away.
    layout["PileTable1"] = {"~2_13", "1_12"};
    layout["PileTable2"] = {"1_13", "2_12"};
    layout["PileTable3"] = {"3_13", "0_12"};
    layout["PileTable4"] = {"0_13", "3_12"};
    arrange(game(), layout);
    sounds();
    run(0.2);
    EXPECT_FALSE(game().ButtonSolve->activeSelf());
    const auto before = sounds();
    EXPECT_EQ(std::count(before.begin(), before.end(), "ding"), 0);
    // Turning the last card up offers it, with "ding".
    game().tablePile[0]->firstCard()->flip();
    game().fireUpdate();
    run(0.1);
    EXPECT_TRUE(game().ButtonSolve->activeSelf());
    const auto played = sounds();
    EXPECT_EQ(std::count(played.begin(), played.end(), "ding"), 1);
}

TEST_F(AutoComplete, SendsOneCardATenthOfASecondThroughTheDoubleTap) {
    dealt();
    TableSpec layout = foundationsUpTo(10);
    layout["PileTable1"] = {"2_13", "1_12", "3_11"};
    layout["PileTable2"] = {"1_13", "3_12", "0_11"};
    layout["PileTable3"] = {"3_13", "0_12", "2_11"};
    layout["PileTable4"] = {"0_13", "2_12", "1_11"};
    arrange(game(), layout);
    run(0.1);
    ASSERT_TRUE(game().ButtonSolve->activeSelf());
    sounds();
    Log::takeRecent();
    game().Solve();
    EXPECT_TRUE(game().solving);
    EXPECT_FALSE(game().ButtonSolve->activeSelf());
    EXPECT_FALSE(game().PauseButton->activeSelf());
    run(0.55);
    int onFoundations = 0;
    for (const auto& f : game().suitPile) onFoundations += f->count();
    EXPECT_GE(onFoundations, 40 + 5);
    EXPECT_LE(onFoundations, 40 + 7);
    run(1.2);
    EXPECT_EQ(GameScript::gameState, GameScript::GameState::gamewon);
    EXPECT_FALSE(game().solving);
    const auto played = sounds();
    EXPECT_EQ(std::count(played.begin(), played.end(), "suit"), 12);
    const auto log = Log::takeRecent();
    EXPECT_NE(std::find(log.begin(), log.end(), "Number of Cards: 12"), log.end());
    // A later press on the button computes an empty list and ends at once.
    game().Solve();
    EXPECT_FALSE(game().solving);
}

TEST_F(AutoComplete, FindCardSearchesTheColumnsOnly) {
    dealt();
    arrange(game(), {{"PileWaste", {"0_5"}}, {"PileTable3", {"~1_2", "2_9"}}});
    EXPECT_EQ(game().FindCard(2, 9), game().tablePile[2]->getCard());
    EXPECT_EQ(game().FindCard(1, 2), game().tablePile[2]->firstCard());
    EXPECT_EQ(game().FindCard(0, 5), nullptr);
}

}  // namespace
}  // namespace cascade::test
