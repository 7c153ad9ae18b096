// Scores by draw mode, the floating texts and the foundation sparkles.
#include <gtest/gtest.h>

#include <algorithm>

#include "ArrangedTable.h"
#include "TableFixture.h"
#include "common/SettingsKeys.h"
#include "game/DragCard.h"
#include "game/PileDeck.h"
#include "game/PileDrag.h"
#include "game/PileSuit.h"
#include "game/PileWaste.h"
#include "game/RisingText.h"
#include "platform/ParticleSystem.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/Text.h"

namespace cascade::test {
namespace {

using Scoring = TableFixture;

// Lists the live floating texts under the scene root. The tests index into the result, and rely on
// the text of an earlier score coming before that of a later one.
std::vector<RisingText*> risingTexts() {
    std::vector<RisingText*> out;
    SceneManager::sceneRoot().GetComponentsInChildren<RisingText>(out);
    // A destroyed object can still be found in the tree for a while, so those already marked are
    // left out.
    std::erase_if(out, [](RisingText* t) { return t->gameObject().isDestroying(); });
    return out;
}

std::vector<std::string> risingValues() {
    std::vector<std::string> out;
    for (RisingText* t : risingTexts()) out.push_back(t->text()->text);
    return out;
}

// Sparkles are recognised by their object's name among the direct children of the scene root, so
// renaming or reparenting them would make this return 0.
int sparkleCount() {
    int n = 0;
    for (const auto& root : SceneManager::sceneRoot().children())
        if (root->name == "Partikelsystem" && !root->isDestroying()) ++n;
    return n;
}

// Stands in for the player picking up a card, leaving it in the shared drag pile that the tests
// then pass to Drop. The reset comes first so that nothing from an earlier lift is carried along.
// The card's own pile decides which cards move with it, and it is looked up at each call, so a
// card that has moved is lifted from where it now lies.
void lift(Card& card) {
    DragCard::ResetDragPile();
    DragCard::dragPile()->setSourcePile(card.getPile());
    DragCard::dragPile()->AddCards(card.getPile()->ListToMove(&card));
}

TEST_F(Scoring, ValuesFollowTheDrawModeReadAtEachUse) {
    load();
    // The last case repeats the first: going back to draw mode 0 must bring the old values back,
    // which a value kept from the first read after a change would not do.
    const struct {
        int drawCards;
        int64_t openSuit, flip, turnDeck;
    } cases[] = {{0, 150, 50, -77}, {1, 450, 200, 0}, {3, 450, 200, 0}, {0, 150, 50, -77}};
    for (const auto& c : cases) {
        Settings::instance().setInt(Keys::drawCards, c.drawCards);
        EXPECT_EQ(GameScript::ScoreOpenSuit(), c.openSuit) << c.drawCards;
        EXPECT_EQ(GameScript::ScoreFlip(), c.flip) << c.drawCards;
        EXPECT_EQ(GameScript::ScoreTurnDeck(), c.turnDeck) << c.drawCards;
    }
}

TEST_F(Scoring, AFoundationScoresOnceWhenItsAceArrives) {
    dealt();
    arrange(game(), {{"PileTable1", {"1_1"}},
                     {"PileTable2", {"1_2"}},
                     {"PileTable3", {"2_2"}},
                     {"PileTable4", {"0_1"}},
                     {"PileTable5", {"3_3"}}});
    // Scores are compared with this starting value, so whatever the deal itself left in the sum
    // does not matter.
    const int64_t start = game().ScoreSum;
    const Vec3 foundation = game().getPile("PileSpade")->frame()->position();
    // Reading the sounds also empties their record, so the next read holds only those of the move
    // in between.
    sounds();

    lift(*card(1, 1));
    ASSERT_TRUE(game().Drop(game().getPile("PileSpade"), DragCard::dragPile(), nullptr));
    // No draw mode is set in this test, and 150 is the value of mode 0.
    EXPECT_EQ(game().ScoreSum, start + 150);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"suit", "win_score"}));
    ASSERT_EQ(risingValues(), std::vector<std::string>{"+150"});
    // The text appears a little to the left of the foundation's centre and at z = -1.
    const Vec3 at = risingTexts()[0]->gameObject().position();
    EXPECT_NEAR(at.x, foundation.x - 0.6f, 1e-4);
    EXPECT_NEAR(at.y, foundation.y, 1e-4);
    EXPECT_NEAR(at.z, -1, 1e-4);
    ASSERT_EQ(sparkleCount(), 1);
    // The mark stays with the card, not the foundation. That is why this ace earns nothing when it
    // returns below, while the ace of another suit does.
    EXPECT_TRUE(card(1, 1)->didCardScore());

    // The two follows without points, text or sparkles; the move's own sound still plays.
    lift(*card(1, 2));
    ASSERT_TRUE(game().Drop(game().getPile("PileSpade"), DragCard::dragPile(), nullptr));
    EXPECT_EQ(game().ScoreSum, start + 150);
    EXPECT_EQ(sounds(), std::vector<std::string>{"suit"});
    EXPECT_EQ(risingTexts().size(), 1u);
    EXPECT_EQ(sparkleCount(), 1);

    // The two and the ace go back to the columns and the ace returns: nothing more.
    lift(*card(1, 2));
    // The two has to leave first, as it lies on the ace. It goes onto the three in PileTable5, and
    // the ace then goes onto the two in PileTable3.
    ASSERT_TRUE(game().Drop(game().getPile("PileTable5"), DragCard::dragPile(), nullptr));
    lift(*card(1, 1));
    ASSERT_TRUE(game().Drop(game().getPile("PileTable3"), DragCard::dragPile(), nullptr));
    lift(*card(1, 1));
    ASSERT_TRUE(game().Drop(game().getPile("PileSpade"), DragCard::dragPile(), nullptr));
    EXPECT_EQ(game().ScoreSum, start + 150);
    // Emptied again and opened by an ace that has not scored yet: the foundation scores again.
    lift(*card(1, 1));
    ASSERT_TRUE(game().Drop(game().getPile("PileTable3"), DragCard::dragPile(), nullptr));
    lift(*card(0, 1));
    // An empty foundation takes an ace of either suit used here, whatever the pile is called.
    ASSERT_TRUE(game().Drop(game().getPile("PileSpade"), DragCard::dragPile(), nullptr));
    EXPECT_EQ(game().ScoreSum, start + 300);
    // This test runs no frames, so the first text and its sparkles have not aged away and are
    // counted along with the new ones.
    EXPECT_EQ(risingValues(), (std::vector<std::string>{"+150", "+150"}));
    EXPECT_EQ(sparkleCount(), 2);
}

TEST_F(Scoring, TextsRiseAndFadeForTwoSecondsAndSparklesLastThree) {
    dealt();
    // Draw mode 1 is set before either move, hence 450 for the foundation and 200 for the flip.
    Settings::instance().setInt(Keys::drawCards, 1);
    arrange(game(), {{"PileTable1", {"3_1"}}, {"PileTable2", {"~2_9"}}});
    lift(*card(3, 1));
    ASSERT_TRUE(game().Drop(game().getPile("PileClub"), DragCard::dragPile(), nullptr));
    ASSERT_TRUE(game().Flip(card(2, 9)));
    EXPECT_EQ(risingValues(), (std::vector<std::string>{"+450", "+200"}));
    const Vec3 cardAt = card(2, 9)->gameobject->position();
    // The flip came second, so its text is at index 1. The reference must not be used once the
    // text's two seconds are over and its object is gone.
    RisingText& flipText = *risingTexts()[1];
    EXPECT_NEAR(flipText.gameObject().position().x, cardAt.x - 0.6f, 1e-4);
    EXPECT_NEAR(flipText.gameObject().position().y, cardAt.y, 1e-4);
    ASSERT_EQ(sparkleCount(), 1);
    SceneObject* sparkles = SceneManager::sceneRoot().FindChild("Partikelsystem");
    ASSERT_NE(sparkles, nullptr);
    // Particles are made while frames run, so there are none until the first one below.
    EXPECT_EQ(sparkles->GetComponent<ParticleSystem>()->particleCount(), 0);
    frame(0.1f);
    EXPECT_GT(sparkles->GetComponent<ParticleSystem>()->particleCount(), 20);
    EXPECT_NEAR(sparkles->position().z, game().getPile("PileClub")->frame()->position().z - 1, 1e-4);

    const float startY = flipText.gameObject().position().y;
    // With the frame above this makes 1.0 second, half the text's life, hence the alpha of 0.5.
    // The starting height was read after the first frame, so the rise is 0.9 and not 1.0.
    for (int i = 0; i < 9; ++i) frame(0.1f);
    ASSERT_EQ(risingTexts().size(), 2u);
    EXPECT_NEAR(flipText.gameObject().position().y, startY + 0.9f, 1e-3);  // one unit a second
    EXPECT_NEAR(flipText.alpha, 0.5f, 1e-3);
    EXPECT_NEAR(flipText.text()->color.a, 0.5f, 1e-3);
    // Now 2.1 seconds have passed: the texts are gone and the sparkles remain.
    for (int i = 0; i < 11; ++i) frame(0.1f);
    EXPECT_TRUE(risingTexts().empty());
    EXPECT_EQ(sparkleCount(), 1);
    // At 3.1 seconds the sparkles have gone as well.
    for (int i = 0; i < 10; ++i) frame(0.1f);
    EXPECT_EQ(sparkleCount(), 0);
}

TEST_F(Scoring, RecyclingCostsPointsOnlyInDrawOne) {
    dealt();
    for (int drawCards : {0, 1}) {
        SCOPED_TRACE(drawCards);
        Settings::instance().setInt(Keys::drawCards, drawCards);
        arrange(game(), {{"PileWaste", {"0_5", "1_6"}}, {"PileDraw", {}}});
        // Everything else lies in the stock; move it to the waste too, so the stock is empty.
        while (Card* c = game().deckPile->getCard()) {
            // The card must leave the stock before the loop asks for the next one, or the same
            // card would keep coming back and the loop would not end.
            game().deckPile->removeCard(c);
            game().wastePile->addCard(c);
        }
        // Clears away what the previous round left: the -77 text would otherwise still be listed
        // in the draw one round, which expects none. The frame lets the destruction take place and
        // the read of the sounds empties their record.
        for (RisingText* t : risingTexts()) SceneObject::Destroy(&t->gameObject());
        frame();
        sounds();
        // Read anew in each round, because the 77 points lost in the first stay lost.
        const int64_t score = game().ScoreSum;
        ASSERT_TRUE(game().turnDeck());
        if (drawCards == 0) {
            EXPECT_EQ(game().ScoreSum, score - 77);
            EXPECT_EQ(sounds(), (std::vector<std::string>{"turn_deck", "lose_score"}));
            ASSERT_EQ(risingValues(), std::vector<std::string>{"-77"});
            // The text for the stock is offset by 0.4, not by the 0.6 used at foundations and
            // flipped cards.
            const Vec3 stock = game().deckPile->frame()->position();
            EXPECT_NEAR(risingTexts()[0]->gameObject().position().x, stock.x - 0.4f, 1e-4);
            EXPECT_NEAR(risingTexts()[0]->gameObject().position().y, stock.y, 1e-4);
        } else {
            EXPECT_EQ(game().ScoreSum, score);
            EXPECT_EQ(sounds(), std::vector<std::string>{"turn_deck"});
            EXPECT_TRUE(risingTexts().empty());
        }
    }
}

TEST_F(Scoring, ADrawModeChangedDuringTheGameAppliesToTheNextScore) {
    dealt();
    arrange(game(), {{"PileTable1", {"~2_9"}}, {"PileTable2", {"~2_10"}}});
    const int64_t start = game().ScoreSum;
    ASSERT_TRUE(game().Flip(card(2, 9)));
    // Changed between two flips without a new deal: the first earns 50 under mode 0 and the second
    // 200 under mode 1.
    Settings::instance().setInt(Keys::drawCards, 1);
    ASSERT_TRUE(game().Flip(card(2, 10)));
    EXPECT_EQ(game().ScoreSum, start + 50 + 200);
    EXPECT_EQ(risingValues(), (std::vector<std::string>{"+50", "+200"}));
}

}  // namespace
}  // namespace cascade::test
