// The game controller: deal, clock, stock and waste, pause, win.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "ArrangedTable.h"
#include "TableFixture.h"
#include "common/SettingsKeys.h"
#include "game/CardClickEffect.h"
#include "game/DragCard.h"
#include "game/PileDeck.h"
#include "game/PileDrag.h"
#include "game/PileSuit.h"
#include "game/PileTable.h"
#include "game/PileWaste.h"
#include "platform/Random.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/Text.h"

namespace cascade::test {
namespace {

using Game = TableFixture;

// Counts exact name matches, mostly in the sound log. Reading sounds() also empties that log, so a
// test that needs two counts from the same stretch keeps the returned list in a local first.
long countOf(const std::vector<std::string>& list, const std::string& name) {
    return std::count(list.begin(), list.end(), name);
}

TEST_F(Game, DealFillsTheColumnsOneCardATenthOfASecond) {
    load();
    EXPECT_EQ(GameScript::gameState, GameScript::GameState::begin);
    EXPECT_FALSE(game().PauseButton->activeSelf());
    EXPECT_EQ(game().time_value->text, "00:00");
    EXPECT_EQ(game().score_value->text, "0");
    run(1.0);
    int dealtSoFar = 0;
    for (const auto& column : game().tablePile) dealtSoFar += column->count();
    // At a tenth of a second per card, one second gives about ten cards; one either way allows for
    // where the frames fall.
    EXPECT_GE(dealtSoFar, 9);
    EXPECT_LE(dealtSoFar, 11);
    // The seven columns take 1 + 2 + ... + 7 = 28 cards, or 2.8 seconds. With the second already
    // run this makes 3.2, enough for the deal to finish and the state to change.
    run(2.2);
    EXPECT_EQ(GameScript::gameState, GameScript::GameState::playing);
    EXPECT_TRUE(game().PauseButton->activeSelf());
    EXPECT_EQ(game().deckPile->count(), 24);
    for (size_t i = 0; i < 7; ++i) {
        const auto& cards = game().tablePile[i]->cards;
        ASSERT_EQ(cards.size(), i + 1);
        // Column i holds i + 1 cards, so index i is its last card and the only one face up.
        for (size_t k = 0; k < cards.size(); ++k) EXPECT_EQ(cards[k]->isVisible(), k == i) << "column " << i;
    }
    for (const Card* c : game().deckPile->cards) EXPECT_FALSE(c->isVisible());
    const auto played = sounds();
    // One slide for each of the 28 cards, but a flip only for the card that ends face up in each
    // of the seven columns.
    EXPECT_EQ(countOf(played, "slide"), 28);
    EXPECT_EQ(countOf(played, "flip"), 7);
    EXPECT_EQ(Settings::instance().getInt(Keys::soVanBaiDaChoi), 1);
    load();  // a restart counts as a new game
    EXPECT_EQ(Settings::instance().getInt(Keys::soVanBaiDaChoi), 2);
}

TEST_F(Game, StockTapsAndRecyclesWaitForTheDeal) {
    load();
    game().deckPile->getCard()->gameobject->GetComponent<DragCard>();
    // Tapping the stock during the deal draws nothing; the deal still gets its 28 cards.
    auto* handler = game().deckPile->getCard()->gameobject->GetComponent<DragCard>();
    // The handler is called directly, without a pointer event, so the refusal has to come from the
    // game code and not from hit testing.
    handler->OnSingleClick();
    run(3.2);
    // Had the tap drawn a card, it would lie in the waste and the stock would be one short of 52 -
    // 28 = 24.
    EXPECT_EQ(game().wastePile->count(), 0);
    EXPECT_EQ(game().deckPile->count(), 24);
}

// Needs no table, because both formatters are static. 6000 seconds are 100 minutes, so the minutes
// grow to three digits instead of wrapping into hours.
TEST(Clock, FormatsMinutesUncapped) {
    EXPECT_EQ(GameScript::formatTime(0), "00:00");
    EXPECT_EQ(GameScript::formatTime(65), "01:05");
    EXPECT_EQ(GameScript::formatTime(6000), "100:00");
    EXPECT_EQ(GameScript::formatGrouped(0), "0");
    EXPECT_EQ(GameScript::formatGrouped(1234567), "1,234,567");
    EXPECT_EQ(GameScript::formatGrouped(-1000), "-1,000");
    // The lowest int64_t has no positive counterpart, so a formatter that simply negated its input
    // would overflow here.
    EXPECT_EQ(GameScript::formatGrouped(INT64_MIN), "-9,223,372,036,854,775,808");
}

TEST_F(Game, ClockTicksOncePerSecondAndCostsAPointInDrawOne) {
    dealt();
    const int64_t start = game().ScoreSum;
    // The extra 0.05 carries the run past the 65th tick despite frame rounding, yet stays well
    // short of the 66th.
    run(65.05);
    EXPECT_EQ(game().actualTime, 65);
    EXPECT_EQ(game().time_value->text, "01:05");
    EXPECT_EQ(game().ScoreSum, start - 65);
    EXPECT_EQ(game().score_value->text, std::to_string(start - 65));
    // A frame longer than a second advances the clock by one second only.
    frame(5.0f);
    EXPECT_EQ(game().actualTime, 66);
    // Paused, the clock stops; resumed, it goes on.
    game().PauseGame();
    EXPECT_TRUE(game().PausePanel->activeSelf());
    // Three seconds would show as three more ticks if the pause did not hold the clock.
    run(3);
    EXPECT_EQ(game().actualTime, 66);
    game().ResumeGame();
    EXPECT_FALSE(game().PausePanel->activeSelf());
    run(1.05);
    EXPECT_GT(game().actualTime, 66);
    // One click comes from pausing and one from resuming.
    EXPECT_EQ(countOf(sounds(), "click"), 2);
}

TEST_F(Game, DrawThreeClockCostsNothing) {
    // The stored value is a mode and not a number of cards: 1 makes CardsToDraw() return 3. It is
    // set before the deal so that the clock never runs under the draw-one rule, which would
    // already have cost points.
    Settings::instance().setInt(Keys::drawCards, 1);
    dealt();
    run(10);
    EXPECT_EQ(game().ScoreSum, 0);
    // Shows that the clock did run, so the score of zero is not merely the result of a stopped
    // clock.
    EXPECT_GE(game().actualTime, 9);
}

TEST_F(Game, DrawOneAndDrawThree) {
    dealt();
    // Taken before the draw, because afterwards getCard() returns the card that lay beneath.
    Card* top = game().deckPile->getCard();
    game().drawCardWaste();
    EXPECT_EQ(game().wastePile->cards, std::vector<Card*>{top});
    EXPECT_TRUE(top->isVisible());
    EXPECT_EQ(game().CardsToDraw(), 1);
    // The draw mode is read at every draw.
    Settings::instance().setInt(Keys::drawCards, 1);
    // A copy, since the draw shrinks the live vector. It holds 23 cards after the first draw, so
    // the next one moves indexes 22, 21 and 20 in that order, and index 20 ends on top of the
    // waste.
    const std::vector<Card*> stock = game().deckPile->cards;
    game().drawCardWaste();
    ASSERT_EQ(game().wastePile->count(), 4);
    EXPECT_EQ(game().wastePile->getCard(), stock[stock.size() - 3]);  // the third card moved ends on top
    EXPECT_EQ(game().CardsToDraw(), 3);
}

TEST_F(Game, DrawThreeWithTwoLeftRunsTheCompletionCheck) {
    Settings::instance().setInt(Keys::drawCards, 1);
    dealt();
    while (game().deckPile->count() > 2) game().drawCardWaste();
    sounds();
    game().drawCardWaste();
    EXPECT_EQ(game().deckPile->count(), 0);
    // The check runs but cannot pass with cards in the waste: no "ding".
    EXPECT_EQ(countOf(sounds(), "ding"), 0);
    EXPECT_FALSE(game().ButtonSolve->activeSelf());
}

TEST_F(Game, RecycleReplaysThePassInTheSameOrder) {
    dealt();
    std::vector<std::string> firstPass, secondPass;
    while (game().deckPile->count() > 0) {
        game().drawCardWaste();
        firstPass.push_back(game().wastePile->getCard()->name());
    }
    sounds();
    // No frame runs between this reading and the check after the recycle, so the clock cannot take
    // a point and the whole difference belongs to turnDeck().
    const int64_t before = game().ScoreSum;
    EXPECT_TRUE(game().turnDeck());
    EXPECT_EQ(game().wastePile->count(), 0);
    EXPECT_EQ(game().deckPile->count(), 24);
    for (const Card* c : game().deckPile->cards) EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(game().ScoreSum, before - 77);
    const auto played = sounds();
    EXPECT_EQ(countOf(played, "turn_deck"), 1);
    EXPECT_EQ(countOf(played, "lose_score"), 1);
    while (game().deckPile->count() > 0) {
        game().drawCardWaste();
        secondPass.push_back(game().wastePile->getCard()->name());
    }
    // Equal only if the recycle reverses the waste: the first card drawn lies at its bottom and
    // must come back as the top of the stock.
    EXPECT_EQ(firstPass, secondPass);
    // Draw three: a recycle costs nothing and plays only "turn_deck".
    Settings::instance().setInt(Keys::drawCards, 1);
    const int64_t score = game().ScoreSum;
    // Drops the sounds of the second pass, so that the exact comparison below sees the recycle
    // alone.
    sounds();
    EXPECT_TRUE(game().turnDeck());
    EXPECT_EQ(game().ScoreSum, score);
    EXPECT_EQ(sounds(), std::vector<std::string>{"turn_deck"});
    // Nothing to recycle: nothing moves, nothing sounds.
    while (game().deckPile->count() > 0) game().deckPile->removeCard(game().deckPile->getCard());
    // Both piles are empty by now: the recycle above cleared the waste, and the loop removed the
    // stock's cards without drawing them.
    EXPECT_FALSE(game().turnDeck());
    EXPECT_TRUE(sounds().empty());
}

TEST_F(Game, DrawingAndRecyclingEndTheSelection) {
    dealt();
    arrange(game(), {{"PileWaste", {"0_5", "1_7"}}, {"PileTable1", {"2_8"}}});
    // Whoever calls them: a selected waste card has left its place afterwards.
    for (const bool recycle : {false, true}) {
        SCOPED_TRACE(recycle ? "recycle" : "draw");
        DragCard::XuLyClick(game().wastePile->getCard());
        // Proves that the click really picked the card up; otherwise the empty pile checked below
        // would mean nothing.
        ASSERT_EQ(DragCard::dragPile()->count(), 1);
        if (recycle)
            game().turnDeck();
        else
            game().drawCardWaste();
        // The selection is held in two places, the shared drag pile and the click effect's list,
        // and both must be let go.
        EXPECT_EQ(DragCard::dragPile()->count(), 0);
        EXPECT_TRUE(CardClickEffect::instance->Cards.empty());
    }
}

// The first order comes from the generator as the fixture leaves it and is compared with one
// seeded with 7, so the test relies on the setup giving that same state. The third load, with seed
// 8, rules out a shuffle that ignores its seed.
TEST_F(Game, ShuffleIsRepeatableWithTheSeed) {
    load();
    std::vector<std::string> first;
    for (const Card* c : game().deckPile->cards) first.push_back(c->name());
    Random::seed(7);
    load();
    std::vector<std::string> second;
    for (const Card* c : game().deckPile->cards) second.push_back(c->name());
    EXPECT_EQ(first, second);
    Random::seed(8);
    load();
    std::vector<std::string> third;
    for (const Card* c : game().deckPile->cards) third.push_back(c->name());
    EXPECT_NE(first, third);
}

TEST_F(Game, ShuffleTakesEveryCardToEveryPlaceEquallyOften) {
    load();
    // All 52 cards in the stock in generation order, which every shuffle starts from.
    for (Pile* p : game().tablePiles()) p->Clear();
    // Plain pointers to cards that cardList owns. The index in this list serves as the card's
    // number in the table of counts.
    std::vector<Card*> generated;
    for (auto& c : game().cardList) {
        generated.push_back(c.get());
        game().deckPile->addCard(c.get());
    }
    constexpr int kFairShare = 400;  // deals per card and place
    constexpr int kDeals = 52 * kFairShare;
    std::vector<std::array<int, 52>> seen(52, std::array<int, 52>{});
    // The seeds are fixed, 0 to 20799, so the counts come out the same on every run and the test
    // cannot fail now and then by chance.
    for (int seed = 0; seed < kDeals; ++seed) {
        Random::seed(static_cast<uint64_t>(seed));
        // Starting again from the same order makes each deal independent of the last; shuffling
        // the previous result further could hide a bias.
        game().deckPile->cards = generated;
        game().shuffleCards();
        const auto& cards = game().deckPile->cards;
        ASSERT_EQ(cards.size(), 52u);
        for (size_t place = 0; place < 52; ++place) {
            const auto card = std::find(generated.begin(), generated.end(), cards[place]) - generated.begin();
            ++seen[static_cast<size_t>(card)][place];
        }
    }
    // A fair shuffle gives each card and place 400 deals with a spread of about 20; six spreads either way
    // leave room for chance and none for a place a card never or too often reaches.
    int outside = 0;
    // Counts from 280 to 520 pass. Every pair outside that range is counted, but only the first
    // ten are reported, so a badly biased shuffle does not flood the output with up to 2704
    // failures.
    for (size_t card = 0; card < 52; ++card)
        for (size_t place = 0; place < 52; ++place)
            if (std::abs(seen[card][place] - kFairShare) > 120 && ++outside <= 10)
                ADD_FAILURE() << generated[card]->name() << " came to place " << place << " in "
                              << seen[card][place] << " of " << kDeals << " deals";
    EXPECT_EQ(outside, 0);
}

// Puts every card on its foundation, as a finished game leaves them.
void fillFoundations(GameScript& game) {
    // Emptied first so that no card is still listed in its old pile when it is added to a
    // foundation.
    for (Pile* p : game.tablePiles()) p->Clear();
    for (auto& c : game.cardList) {
        if (!c->isVisible()) c->flip();
        // The suit's value is used as the index, so it must stay within the four foundations.
        game.suitPile[static_cast<size_t>(c->suitValue())]->addCard(c.get());
    }
}

TEST_F(Game, WinAddsAPositiveScoreAndShowsTheTotal) {
    // Only a positive score reaches the stored total: 500 turns 1,000,000 into 1,000,500, while 0
    // and -30 both leave 20 as it is.
    const struct {
        int64_t score;
        int64_t storedBefore, storedAfter;
    } cases[] = {{500, 1'000'000, 1'000'500}, {0, 20, 20}, {-30, 20, 20}};
    for (const auto& c : cases) {
        Settings::instance().setLong(Keys::score, c.storedBefore);
        Settings::instance().setInt(Keys::drawCards, 1);  // no clock penalty
        dealt();
        fillFoundations(game());
        // Set after the deal and the filling, so that nothing they do to the score can alter the
        // case. The frame below must therefore be what notices the win and books the score.
        game().ScoreSum = c.score;
        sounds();
        frame();
        EXPECT_EQ(GameScript::gameState, GameScript::GameState::gamewon);
        EXPECT_EQ(Settings::instance().getLong(Keys::score), c.storedAfter);
        EXPECT_EQ(game().total_score->text, GameScript::formatGrouped(c.storedAfter));
        EXPECT_TRUE(game().total_score->gameObject().parent()->activeSelf());
        EXPECT_FALSE(game().time_value->gameObject().parent()->activeSelf());
        EXPECT_EQ(countOf(sounds(), "win"), 1);
        EXPECT_FALSE(game().NewGameButton->activeSelf());
        EXPECT_FALSE(game().PauseButton->activeSelf());
        // Together with the 0.2 seconds further down, this brackets the button's appearance
        // between 2.9 and 3.1 seconds after the win.
        run(2.9);
        EXPECT_FALSE(game().NewGameButton->activeSelf());
        run(0.2);
        EXPECT_TRUE(game().NewGameButton->activeSelf());
        // The clock stopped with the win.
        const int time = game().actualTime;
        run(2);
        EXPECT_EQ(game().actualTime, time);
        // Any of the three values from 0 to 2 is accepted, as the test does not fix which one a
        // win gets.
        EXPECT_GE(game()._endAnimationType, 0);
        EXPECT_LE(game()._endAnimationType, 2);
    }
}

TEST_F(Game, DataOnlyCopiesMirrorTheTable) {
    dealt();
    // Puts one card in the waste, so that its copy has something to mirror.
    game().drawCardWaste();
    const auto columns = game().GetTablePile();
    ASSERT_EQ(columns.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        ASSERT_EQ(columns[i]->count(), game().tablePile[i]->count());
        for (int k = 0; k < columns[i]->count(); ++k) {
            const Card* copy = columns[i]->cards[static_cast<size_t>(k)];
            const Card* live = game().tablePile[i]->cards[static_cast<size_t>(k)];
            EXPECT_EQ(copy->name(), live->name());
            EXPECT_EQ(copy->isVisible(), live->isVisible());
            // A copy has no scene object, so code working on copies must not reach for one.
            EXPECT_EQ(copy->gameobject.get(), nullptr);
            // The copy points back to the copied column and not to the live one, so the list of
            // columns has to outlive any use of its cards.
            EXPECT_EQ(copy->getPile(), columns[i].get());
        }
    }
    EXPECT_EQ(game().GetWastePile()->count(), 1);
    EXPECT_EQ(game().GetSuitPile().size(), 4u);
}

}  // namespace
}  // namespace cascade::test
