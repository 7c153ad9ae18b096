// The move rules and the controller's moves, double taps and flips on a live table.
#include <gtest/gtest.h>

#include <algorithm>

#include "ArrangedTable.h"
#include "TableFixture.h"
#include "common/SettingsKeys.h"
#include "game/DragCard.h"
#include "game/DragCheck.h"
#include "game/PileDeck.h"
#include "game/PileDrag.h"
#include "game/PileSuit.h"
#include "game/PileTable.h"
#include "game/PileWaste.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"

namespace cascade::test {
namespace {

using MoveRules = TableFixture;

// Counts exact matches, for checks where other sounds may lie in the same list.
long countOf(const std::vector<std::string>& list, const std::string& name) {
    return std::count(list.begin(), list.end(), name);
}

// Puts a card and everything above it into the drag pile, as a selection of it would.
void lift(Card& card) {
    // There is one drag pile for the whole game, so whatever an earlier lift left in it is cleared
    // before the new source and cards are set.
    PileDrag& drag = *DragCard::dragPile();
    DragCard::ResetDragPile();
    drag.setSourcePile(card.getPile());
    drag.AddCards(card.getPile()->ListToMove(&card));
}

// Each row lays out a table, lifts one card with those above it and drops them on the target. The
// verdict must match the row, and the piles must show either the complete move or no change at
// all.
TEST_F(MoveRules, TableOfMovesAndVerdicts) {
    dealt();
    struct Case {
        const char* what;
        // Cards are written suit_rank from the bottom of the pile up, with ~ for face down. Suit 0
        // is diamonds, 1 hearts, 2 spades and 3 clubs, and the rank runs from 1 for the ace to 13
        // for the king. So "~0_5" is a face-down five of diamonds.
        TableSpec table;
        const char* grabbed;  // the drag pile gets this card and the cards above it
        const char* target;
        bool legal;
    };
    // The foundations' names bind no suit: the ace of spades may open PileDiamond, and the two of
    // hearts goes on PileSpade once the ace of hearts lies there.
    const Case cases[] = {
        {"king onto an empty column", {{"PileTable1", {"~0_5", "3_13"}}}, "3_13", "PileTable2", true},
        {"king heading a run onto an empty column",
         {{"PileTable1", {"3_13", "1_12"}}},
         "3_13",
         "PileTable2",
         true},
        {"queen onto an empty column", {{"PileTable1", {"2_12"}}}, "2_12", "PileTable2", false},
        {"red seven onto a black eight",
         {{"PileTable1", {"1_7"}}, {"PileTable2", {"2_8"}}},
         "1_7",
         "PileTable2",
         true},
        {"red seven onto a red eight",
         {{"PileTable1", {"1_7"}}, {"PileTable2", {"0_8"}}},
         "1_7",
         "PileTable2",
         false},
        {"black seven onto a black eight",
         {{"PileTable1", {"2_7"}}, {"PileTable2", {"3_8"}}},
         "2_7",
         "PileTable2",
         false},
        {"black seven onto a face-down red eight",
         {{"PileTable1", {"3_7"}}, {"PileTable2", {"~1_8"}}},
         "3_7",
         "PileTable2",
         false},
        {"red seven onto a black nine",
         {{"PileTable1", {"1_7"}}, {"PileTable2", {"2_9"}}},
         "1_7",
         "PileTable2",
         false},
        {"red seven onto a black six",
         {{"PileTable1", {"1_7"}}, {"PileTable2", {"2_6"}}},
         "1_7",
         "PileTable2",
         false},
        {"run of three whose first card fits",
         {{"PileTable3", {"~0_4", "3_9", "1_8", "2_7"}}, {"PileTable5", {"0_10"}}},
         "3_9",
         "PileTable5",
         true},
        {"run of three whose first card does not fit",
         {{"PileTable3", {"3_9", "1_8", "2_7"}}, {"PileTable5", {"2_10"}}},
         "3_9",
         "PileTable5",
         false},
        {"waste card onto a column",
         {{"PileWaste", {"0_3", "2_6"}}, {"PileTable7", {"1_7"}}},
         "2_6",
         "PileTable7",
         true},
        {"ace of spades opens the diamond foundation", {{"PileTable1", {"2_1"}}}, "2_1", "PileDiamond", true},
        {"two of spades onto an empty foundation", {{"PileTable1", {"2_2"}}}, "2_2", "PileClub", false},
        {"two of hearts onto the ace of hearts",
         {{"PileTable1", {"1_2"}}, {"PileSpade", {"1_1"}}},
         "1_2",
         "PileSpade",
         true},
        {"two of hearts onto the ace of diamonds",
         {{"PileTable1", {"1_2"}}, {"PileHeart", {"0_1"}}},
         "1_2",
         "PileHeart",
         false},
        {"three of hearts onto the ace of hearts",
         {{"PileTable1", {"1_3"}}, {"PileHeart", {"1_1"}}},
         "1_3",
         "PileHeart",
         false},
        {"two cards at once onto a foundation",
         {{"PileTable1", {"0_2", "3_1"}}, {"PileDiamond", {"0_1"}}},
         "0_2",
         "PileDiamond",
         false},
        {"foundation card back onto a column",
         {{"PileHeart", {"1_1", "1_2"}}, {"PileTable4", {"3_3"}}},
         "1_2",
         "PileTable4",
         true},
        {"foundation ace over to an empty foundation", {{"PileHeart", {"1_1"}}}, "1_1", "PileClub", true},
        {"onto the waste", {{"PileTable1", {"1_7"}}, {"PileWaste", {"2_8"}}}, "1_7", "PileWaste", false},
        {"onto the stock", {{"PileTable1", {"1_7"}}}, "1_7", "PileDraw", false},
        {"onto its own column", {{"PileTable1", {"2_8", "1_7"}}}, "2_8", "PileTable1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is laid out anew for each row, so no row depends on the moves before it.
        arrange(game(), c.table);
        Card* grabbed = nullptr;
        for (auto& card : game().cardList)
            if (card->name() == c.grabbed) grabbed = card.get();
        ASSERT_NE(grabbed, nullptr);
        Pile* source = grabbed->getPile();
        Pile* target = game().getPile(c.target);
        // The run and both piles are copied before the lift, since the checks below compare the
        // result with the state before the drag.
        const auto run = source->ListToMove(grabbed);
        const auto sourceBefore = source->cards, targetBefore = target->cards;
        lift(*grabbed);
        // Asks the checker directly and not the controller, whose sounds and score have their own
        // test below.
        EXPECT_EQ(game()._dragChecker->Drop(target, DragCard::dragPile(), nullptr), c.legal);
        // The drag pile ends up empty after a refusal as well as after a move.
        EXPECT_EQ(DragCard::dragPile()->count(), 0);
        if (c.legal) {
            // The run keeps its order on top of the target. For 3_9, 1_8, 2_7 onto 0_10 the target
            // becomes 0_10, 3_9, 1_8, 2_7, and the source shrinks from four cards to one, ~0_4.
            std::vector<Card*> expectTarget = targetBefore;
            expectTarget.insert(expectTarget.end(), run.begin(), run.end());
            EXPECT_EQ(target->cards, expectTarget);
            EXPECT_EQ(source->count(), static_cast<int>(sourceBefore.size() - run.size()));
            // Compares only as many cards as the source still has, so it shows that the cards
            // under the run kept their places; the count above covers the rest.
            EXPECT_TRUE(std::equal(source->cards.begin(), source->cards.end(), sourceBefore.begin()));
            for (const Card* moved : run) EXPECT_EQ(moved->getPile(), target);
        } else {
            EXPECT_EQ(source->cards, sourceBefore);
            EXPECT_EQ(target->cards, targetBefore);
            // A card's own link to its pile must agree with the pile's list, here after a refusal
            // and above after a move.
            EXPECT_EQ(grabbed->getPile(), source);
        }
    }
}

// Plays four drops in a row on one table, each building on the one before: waste to column, column
// to column, a refused one and one onto a foundation.
TEST_F(MoveRules, ControllerMovesPlayTheirSoundsAndKeepTheWasteFanCount) {
    dealt();
    Settings::instance().setInt(Keys::drawCards, 1);
    arrange(game(), {{"PileWaste", {"0_12", "3_9", "1_8"}},
                     {"PileTable2", {"2_9"}},
                     {"PileTable3", {"1_10"}},
                     {"PileTable4", {"~0_4", "0_1"}}});
    // The fan count is set by hand to match the three waste cards. Playing the eight brings it
    // from 3 to 2.
    game()._cardsToWaste = 3;
    // Reading the sounds also empties the list, so this call discards those made so far.
    sounds();
    Card& eight = *card(1, 8);
    lift(eight);
    ASSERT_TRUE(game().Drop(game().getPile("PileTable2"), DragCard::dragPile(), nullptr));
    EXPECT_EQ(sounds(), std::vector<std::string>{"drop_true"});
    EXPECT_EQ(game().CardsToDraw(), 2);  // a waste card was played
    // The target column now lies above every other card.
    const SceneObject& cards = *game().cardsContainer();
    EXPECT_EQ(eight.gameobject->GetSiblingIndex(), cards.childCount() - 1);
    // The column keeps its own order at the top: the nine it already held comes just under the
    // eight, in the last two places.
    EXPECT_EQ(card(2, 9)->gameobject->GetSiblingIndex(), cards.childCount() - 2);
    EXPECT_TRUE(game().isUpdateNeccessary);

    // A column move leaves the fan count alone; a refused one sounds "drop_false" and lays out again.
    lift(*card(2, 9));
    ASSERT_TRUE(game().Drop(game().getPile("PileTable3"), DragCard::dragPile(), nullptr));
    EXPECT_EQ(game().CardsToDraw(), 2);
    // Cleared so that the refused drop below has to set it again by itself.
    game().isUpdateNeccessary = false;
    // With the eight gone, the nine of clubs is the top waste card. PileTable3 now ends in the red
    // eight, which takes no nine.
    lift(*card(3, 9));
    EXPECT_FALSE(game().Drop(game().getPile("PileTable3"), DragCard::dragPile(), nullptr));
    EXPECT_TRUE(game().isUpdateNeccessary);
    // Read once for both drops, as a second call would find the list empty.
    const auto played = sounds();
    EXPECT_EQ(countOf(played, "drop_true"), 1);
    EXPECT_EQ(countOf(played, "drop_false"), 1);

    // Onto a foundation: "suit", and the opening score.
    const int64_t score = game().ScoreSum;
    lift(*card(0, 1));
    ASSERT_TRUE(game().Drop(game().getPile("PileClub"), DragCard::dragPile(), nullptr));
    // The whole list is compared, so the order counts too: the foundation's sound comes before the
    // score's.
    EXPECT_EQ(sounds(), (std::vector<std::string>{"suit", "win_score"}));
    EXPECT_EQ(game().ScoreSum, score + 450);
    // The uncovered card stays face down until its column is tapped.
    EXPECT_EQ(namesOf(*game().getPile("PileTable4")), std::vector<std::string>{"~0_4"});
}

// The slots are tried in the order diamond, heart, spade, club, and the first that accepts the
// card gets it. For the two of hearts in the fourth case, PileDiamond holds another suit and the
// empty PileHeart wants an ace, so it goes to PileSpade.
TEST_F(MoveRules, DoubleClickTakesTheFirstFoundationInSlotOrder) {
    dealt();
    struct Case {
        TableSpec foundations;
        const char* card;
        const char* expected;  // null: no foundation takes it
    } const cases[] = {
        {{}, "2_1", "PileDiamond"},
        {{{"PileHeart", {"1_1"}}}, "3_1", "PileDiamond"},
        {{{"PileDiamond", {"0_1"}}}, "2_1", "PileHeart"},
        {{{"PileDiamond", {"0_1"}}, {"PileSpade", {"1_1"}}}, "1_2", "PileSpade"},
        {{{"PileDiamond", {"0_1"}},
          {"PileHeart", {"3_1", "3_2"}},
          {"PileSpade", {"1_1"}},
          {"PileClub", {"2_1"}}},
         "3_3",
         "PileHeart"},
        {{{"PileDiamond", {"0_1"}}, {"PileHeart", {"1_1"}}, {"PileSpade", {"2_1"}}, {"PileClub", {"3_1"}}},
         "3_5",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        TableSpec table = c.foundations;
        // The card lies face up on a face-down nine, so it is the only one lifted and has a column
        // to stay in when no foundation takes it.
        table["PileTable6"] = {"~0_9", c.card};
        arrange(game(), table);
        // Empties the sounds left by the case before, since the checks below count from here.
        sounds();
        Card* moving = nullptr;
        for (auto& card : game().cardList)
            if (card->name() == c.card) moving = card.get();
        lift(*moving);
        game().DoubleClick(DragCard::dragPile());
        EXPECT_EQ(DragCard::dragPile()->count(), 0);
        if (c.expected) {
            EXPECT_EQ(moving->getPile(), game().getPile(c.expected));
            EXPECT_EQ(game().getPile(c.expected)->getCard(), moving);
            // Only "suit" is counted, because a move onto a foundation can also sound its score.
            EXPECT_EQ(countOf(sounds(), "suit"), 1);
        } else {
            EXPECT_EQ(moving->getPile(), game().getPile("PileTable6"));
            // A double tap that finds no place sounds exactly like a refused drop and leaves the
            // card in its column.
            EXPECT_EQ(sounds(), std::vector<std::string>{"drop_false"});
        }
    }
}

// Every action tried here would be allowed in play: a red seven onto a black eight, an ace onto an
// empty foundation and a tap on a face-down card. What stops them is the begin state alone.
TEST_F(MoveRules, NothingMovesScoresOrSoundsDuringTheDeal) {
    dealt();
    arrange(game(),
            {{"PileTable1", {"~2_5", "1_7"}},
             {"PileTable2", {"2_8"}},
             {"PileTable3", {"~3_3"}},
             {"PileWaste", {"0_1"}}},
            GameScript::GameState::begin);
    game()._cardsToWaste = 1;
    sounds();
    const int64_t score = game().ScoreSum;
    lift(*card(1, 7));
    EXPECT_FALSE(game().Drop(game().getPile("PileTable2"), DragCard::dragPile(), nullptr));
    DragCard::ResetDragPile();
    lift(*card(0, 1));
    game().DoubleClick(DragCard::dragPile());
    DragCard::ResetDragPile();
    EXPECT_FALSE(game().Flip(card(3, 3)));
    // Not even "drop_false" is heard, unlike a drop refused during play.
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(namesOf(*game().getPile("PileTable1")), (std::vector<std::string>{"~2_5", "1_7"}));
    EXPECT_EQ(namesOf(*game().getPile("PileWaste")), std::vector<std::string>{"0_1"});
    EXPECT_EQ(namesOf(*game().getPile("PileTable3")), std::vector<std::string>{"~3_3"});
    EXPECT_EQ(game().ScoreSum, score);
    // The ace is still on the waste, so the fan count of 1 must not have been lowered by the
    // double tap.
    EXPECT_EQ(game().CardsToDraw(), 1);
}

TEST_F(MoveRules, FlipTurnsOnlyFaceDownCardsAndScores) {
    dealt();
    arrange(game(), {{"PileTable3", {"~3_3"}}});
    sounds();
    const int64_t score = game().ScoreSum;
    EXPECT_TRUE(game().Flip(card(3, 3)));
    EXPECT_TRUE(card(3, 3)->isVisible());
    // The flip is heard before the score it earns, which is 50 here.
    EXPECT_EQ(sounds(), (std::vector<std::string>{"flip", "win_score"}));
    EXPECT_EQ(game().ScoreSum, score + 50);
    EXPECT_FALSE(game().Flip(card(3, 3)));  // a second tap on it is no flip
    EXPECT_TRUE(sounds().empty());
    // The score is still only 50 above the start, so tapping the same card again earns nothing.
    EXPECT_EQ(game().ScoreSum, score + 50);
}

// An empty drag pile must be refused before any rule looks at its first card. The waste holds a
// card and the fan count is 1, so a drop wrongly counted as a waste play would show.
TEST_F(MoveRules, EmptyDragPileMovesAndScoresNothing) {
    dealt();
    arrange(game(), {{"PileWaste", {"0_1"}}});
    game()._cardsToWaste = 1;
    DragCard::ResetDragPile();
    sounds();
    const int64_t score = game().ScoreSum;
    EXPECT_FALSE(game()._dragChecker->Drop(game().getPile("PileDiamond"), DragCard::dragPile(), nullptr));
    // Starts as null and must stay so, since DoubleClick reports the foundation it hit through
    // this argument.
    PileSuit* hit = nullptr;
    EXPECT_FALSE(game()._dragChecker->DoubleClick(DragCard::dragPile(), hit));
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(game().getPile("PileDiamond")->count(), 0);
    EXPECT_EQ(game().CardsToDraw(), 1);
    EXPECT_EQ(game().ScoreSum, score);
    EXPECT_TRUE(sounds().empty());
}

}  // namespace
}  // namespace cascade::test
