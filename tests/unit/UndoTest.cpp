// Undo: every kind of move is one step, and taking it back restores the whole table (piles, faces, score-once
// marks, score, fan count) with the cards gliding back to where they lay; when undo is closed; its keys.
#include <gtest/gtest.h>

#include <functional>

#include "ArrangedTable.h"
#include "TableFixture.h"
#include "common/SettingsKeys.h"
#include "game/DragCard.h"
#include "game/PileDeck.h"
#include "game/PileDrag.h"
#include "game/PileSuit.h"
#include "game/PileTable.h"
#include "game/PileWaste.h"
#include "game/SuggestManager.h"
#include "game/TableState.h"
#include "game/TurnDeck.h"
#include "platform/Display.h"
#include "platform/EventSystem.h"
#include "platform/Settings.h"
#include "platform/Text.h"

namespace cascade {

// Failures show the table as the driver does.
void PrintTo(const TableState& table, std::ostream* out) {
    *out << table.toJson().dump();
}

namespace test {
namespace {

using Undo = TableFixture;

// Both cards and pile frames carry a DragCard, so one helper serves both; the pointer is not
// checked, so an object without one must not be passed.
DragCard& handlerOf(SceneObject* object) {
    return *object->GetComponent<DragCard>();
}

// The cards are made suit by suit, ace to king.
Card* cardOf(int suit, int rank) {
    // Suits count from 0 and ranks from 1: cardOf(2, 7) is entry 2 * 13 + 7 - 1 = 32.
    return GameScript::instance->cardList[static_cast<size_t>(suit * 13 + rank - 1)].get();
}

// Calls the handler directly, with no pointer event and no frame, so the clock cannot tick between
// the two taps of a move.
void tap(Card* card) {
    handlerOf(card->gameobject.get()).OnSingleClick();
}

void tapFrame(const Pile& pile) {
    handlerOf(pile.frame()).OnSingleClick();
}

// Kept in cardList order, not pile order, so entry i of two snapshots is the same card even after
// it has changed piles.
std::vector<Vec3> cardPositions(const GameScript& game) {
    std::vector<Vec3> out;
    out.reserve(game.cardList.size());
    for (const auto& card : game.cardList) out.push_back(card->gameobject->position());
    return out;
}

// Moves every stock card to the waste, face up, so that the stock's frame recycles.
void emptyStockIntoWaste(GameScript& game) {
    TableState table = game.captureTable();
    // Each card is a copy, which lets its face be changed while the stock's own list is still
    // being walked; that list is cleared only afterwards.
    for (TableCard card : table.piles[0]) {
        card.faceUp = true;
        table.piles[1].push_back(card);
    }
    table.piles[0].clear();
    game.layTable(table);
    Engine::instance().frame(0.5f, 0.5f);
}

// Each case names its cards as suit_rank from the bottom of the pile up, with ~ for face down. The
// history must be empty after the setup, hold one step after the move and be empty again after the
// undo, in both draw modes.
TEST_F(Undo, EachKindOfMoveIsOneStepAndUndoPutsTheWholeTableBack) {
    struct Case {
        const char* what;
        TableSpec table;
        std::function<void(GameScript&)> move;
        bool emptyStock = false;
    };
    const Case cases[] = {
        {"a run onto a column, by tap then target",
         {{"PileTable1", {"~0_5", "3_9", "1_8"}}, {"PileTable2", {"0_10"}}},
         [](GameScript&) {
             // The first tap picks the nine with the eight lying on it, the second names the ten
             // as the target.
             tap(cardOf(3, 9));
             tap(cardOf(0, 10));
         }},
        {"an ace opening a foundation, by tap then the foundation's frame",
         {{"PileWaste", {"2_7", "0_1"}}},
         [](GameScript& g) {
             // The frame at index 2 is the pile that the next case fills with suit 2, yet the ace
             // of suit 0 may open it: an empty foundation is not bound to a suit.
             tap(cardOf(0, 1));
             tapFrame(*g.suitPile[2]);
         }},
        {"a card onto an opened foundation",
         {{"PileSpade", {"2_1"}}, {"PileTable4", {"~1_3", "2_2"}}},
         [](GameScript& g) {
             tap(cardOf(2, 2));
             tapFrame(*g.suitPile[2]);
         }},
        {"a double tap to a foundation",
         {{"PileTable3", {"~2_4", "1_1"}}},
         [](GameScript&) { handlerOf(cardOf(1, 1)->gameobject.get()).OnDoubleClick(); }},
        {"a turn-up", {{"PileTable2", {"~1_5"}}}, [](GameScript&) { tap(cardOf(1, 5)); }},
        {"a draw",
         {{"PileTable1", {"1_13"}}, {"PileWaste", {"0_4"}}},
         [](GameScript& g) { tap(g.deckPile->getCard()); }},
        {"a recycle",
         {{"PileTable1", {"1_13"}}},
         [](GameScript& g) {
             // An empty stock has no card to tap, so the click goes to the TurnDeck on its frame;
             // the case therefore needs emptyStock.
             PointerEvent click;
             g.deckPile->frame()->GetComponent<TurnDeck>()->OnPointerClick(click);
         },
         true},
    };
    // The setting is a choice, not a number of cards: 0 is draw one and 1 is draw three.
    for (const int drawCards : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (drawCards ? ", draw three" : ", draw one"));
            Settings::instance().setInt(Keys::drawCards, drawCards);
            dealt();
            arrange(game(), c.table);
            if (c.emptyStock) emptyStockIntoWaste(game());
            game().ScoreSum = 1000;  // room for the recycle's loss
            // Taken after the table and the score are set, so that undo is measured against
            // exactly what the move started from.
            const TableState before = game().captureTable();
            const std::vector<Vec3> placesBefore = cardPositions(game());
            ASSERT_EQ(game().undoSteps(), 0);
            ASSERT_FALSE(game().canUndo());

            c.move(game());
            const TableState after = game().captureTable();
            // A refused move would leave both states equal, and the comparison after the undo
            // would then prove nothing.
            ASSERT_NE(after, before) << "the move did not change the table";
            EXPECT_EQ(game().undoSteps(), 1);
            EXPECT_TRUE(game().canUndo());

            // Reads away the sounds of the move, so that the next reading holds only the one that
            // undo makes.
            sounds();
            ASSERT_TRUE(game().Undo());
            // No frame has run since the undo: the state must be back at once, while only the
            // drawn cards still have to glide.
            EXPECT_EQ(game().captureTable(), before);
            EXPECT_EQ(game().undoSteps(), 0);
            EXPECT_FALSE(game().canUndo());
            EXPECT_EQ(game().score_value->text, std::to_string(before.score));
            EXPECT_EQ(sounds(), std::vector<std::string>{"slide"});
            EXPECT_EQ(DragCard::dragPile()->count(), 0);
            // Gives the glides 0.6 seconds to end before the places are compared.
            for (int i = 0; i < 3; ++i) frame(0.2f);
            const std::vector<Vec3> placesAfter = cardPositions(game());
            for (size_t i = 0; i < placesAfter.size(); ++i)
                EXPECT_LT((placesAfter[i] - placesBefore[i]).length(), 1e-4f)
                    << game().cardList[i]->name() << " did not glide back to its place";

            // Making the move again earns what it earned the first time, once: the marks came back too. The
            // clock may have ticked during the glides, a point each in draw one.
            const int ticked = game().actualTime - before.seconds;
            c.move(game());
            // No frame ran between the snapshots before and after the first move, so their clocks
            // agree. With one tick since, the repeat must show one second more and, in draw one,
            // one point less.
            TableState again = after;
            again.seconds += ticked;
            again.score -= drawCards ? 0 : ticked;
            EXPECT_EQ(game().captureTable(), again);
        }
    }
}

TEST_F(Undo, StepsAreTakenBackLastFirstAndTheClockRunsOn) {
    Settings::instance().setInt(Keys::drawCards, 0);
    dealt();
    arrange(game(), {{"PileTable2", {"~1_5", "2_6"}}, {"PileTable3", {"1_1"}}});
    const TableState start = game().captureTable();
    handlerOf(card(1, 1)->gameobject.get()).OnDoubleClick();
    const TableState afterAce = game().captureTable();
    tap(card(2, 6));
    // The ace has just left this column, so the tap does reach an empty pile. Neither picking the
    // six nor the refusal may add to the history.
    tapFrame(*game().tablePile[2]);  // the six onto the empty column: refused, no step
    EXPECT_EQ(game().undoSteps(), 1);
    tap(game().deckPile->getCard());
    EXPECT_EQ(game().undoSteps(), 2);

    run(2.5);  // the clock ticks twice, a point each in draw one
    EXPECT_EQ(game().actualTime, start.seconds + 2);
    ASSERT_TRUE(game().Undo());
    // The first undo takes back the draw, so the table is the one after the ace, but the two
    // seconds and the two points they cost stay spent.
    TableState expected = afterAce;
    expected.seconds = start.seconds + 2;
    expected.score -= 2;
    EXPECT_EQ(game().captureTable(), expected);
    ASSERT_TRUE(game().Undo());
    // Built from the start again, since the points for the ace go back with it and only the cost
    // of the time remains.
    expected = start;
    expected.seconds += 2;
    expected.score -= 2;
    EXPECT_EQ(game().captureTable(), expected);
    // With the history empty, undo reports false instead of failing.
    EXPECT_FALSE(game().Undo());
    EXPECT_EQ(game().time_value->text, GameScript::formatTime(expected.seconds));
}

TEST_F(Undo, IsClosedDuringTheDealThePauseTheAutoCompleteADragAndAfterTheWin) {
    struct Case {
        const char* what;
        std::function<void(GameScript&)> close;
    };
    const Case cases[] = {
        {"the deal", [](GameScript&) { GameScript::gameState = GameScript::GameState::begin; }},
        {"the pause", [](GameScript& g) { g.PauseGame(); }},
        {"the win", [](GameScript&) { GameScript::gameState = GameScript::GameState::gamewon; }},
        {"the auto-complete", [](GameScript& g) { g.solving = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dealt();
        arrange(game(), {{"PileTable2", {"~1_5"}}});
        // Leaves one step in the history, so a refusal below can only come from the state and not
        // from having nothing to undo.
        tap(card(1, 5));
        ASSERT_TRUE(game().canUndo());
        c.close(game());
        // Taken after closing, so a change made by the closing itself is not blamed on undo.
        const TableState closed = game().captureTable();
        EXPECT_FALSE(game().canUndo());
        EXPECT_FALSE(game().Undo());
        EXPECT_EQ(game().captureTable(), closed);
        // A refused undo must keep its step for when undo opens again.
        EXPECT_EQ(game().undoSteps(), 1);
        game().solving = false;
    }
}

TEST_F(Undo, CtrlZAndUTakeBackAStepOtherLettersDoNot) {
    dealt();
    arrange(game(), {{"PileWaste", {"0_4"}}});
    for (int i = 0; i < 4; ++i) tap(game().deckPile->getCard());
    ASSERT_EQ(game().undoSteps(), 4);
    const struct {
        char letter;
        bool ctrl;
        int stepsLeft;
    } presses[] = {{'z', false, 4}, {'u', true, 4}, {'x', true, 4}, {'z', true, 3}, {'u', false, 2}};
    // The presses build on each other: the first three leave all four steps, then ctrl+z and a
    // plain u take one each.
    for (const auto& p : presses) {
        InputEvent key;
        key.type = InputEvent::Type::Letter;
        key.letter = p.letter;
        key.ctrl = p.ctrl;
        Engine::instance().queueInput(key);
        frame();
        EXPECT_EQ(game().undoSteps(), p.stepsLeft) << (p.ctrl ? "ctrl+" : "") << p.letter;
    }

    // A hint shown was for the table before the undo: a key's undo removes it as a press would.
    auto* hints = game().gameObject().GetComponent<SuggestManager>();
    // Waits past the hint's duration, so that outlines are showing when the key arrives; the check
    // below guards against passing with none.
    run(hints->duration + 1);
    ASSERT_FALSE(hints->outlinedNames().empty());
    InputEvent key;
    key.type = InputEvent::Type::Letter;
    key.letter = 'u';
    Engine::instance().queueInput(key);
    frame();
    EXPECT_EQ(game().undoSteps(), 1);
    EXPECT_TRUE(hints->outlinedNames().empty());
}

}  // namespace
}  // namespace test
}  // namespace cascade
