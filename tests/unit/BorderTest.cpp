// Selection borders: one per card, children of their cards, all gone at CardDown.
#include <gtest/gtest.h>

#include "ArrangedTable.h"
#include "TableFixture.h"
#include "game/BackGroundScript.h"
#include "game/CardClickEffect.h"
#include "game/DragCard.h"
#include "game/PileDrag.h"
#include "platform/EventSystem.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace cascade::test {
namespace {

using Borders = TableFixture;

// Only children that carry an Image and are not already marked for destruction count, so a border
// on its way out is not taken for a live one. The zero counts after CardDown also rely on the card
// having no other child with an Image.
int bordersOn(const Card& card) {
    int n = 0;
    for (const auto& child : card.gameobject->children())
        if (!child->isDestroying() && child->GetComponent<Image>()) ++n;
    return n;
}

TEST_F(Borders, OneBorderPerCardHoweverOftenItIsHighlighted) {
    dealt();
    arrange(game(), {{"PileTable1", {"2_8"}}});
    CardClickEffect& effect = *CardClickEffect::instance;
    effect.ClickCard(*card(2, 8), 0);
    // The second highlight passes a different second argument, and it must still leave one entry
    // in each list instead of stacking a new border on the old one.
    effect.ClickCard(*card(2, 8), 1);
    ASSERT_EQ(effect.Cards.size(), 1u);
    ASSERT_EQ(effect.boders.size(), 1u);
    EXPECT_EQ(bordersOn(*card(2, 8)), 1);
    // The glow covers the card with a margin all round and takes no pointer hits.
    SceneObject& border = *effect.boders[0].get();
    EXPECT_EQ(border.parent(), card(2, 8)->gameobject.get());
    EXPECT_FALSE(border.GetComponent<Image>()->raycastTarget);
    // The border is a child of the card, so its size is in local units and has to be multiplied by
    // its accumulated scale before it is compared. Both ratios stand for 60 extra units: on a card
    // of 360 by 504 that is 30 on each side.
    const Vec3 scale = border.lossyScale();
    EXPECT_NEAR(border.size().x * scale.x, card(2, 8)->gameobject->size().x * 420.f / 360.f, 1e-4);
    EXPECT_NEAR(border.size().y * scale.y, card(2, 8)->gameobject->size().y * 564.f / 504.f, 1e-4);
}

TEST_F(Borders, ARunOfFourGetsFourBordersAndCardDownEndsTheSelection) {
    dealt();
    arrange(game(), {{"PileTable4", {"~0_2", "3_10", "1_9", "2_8", "0_7"}}});
    // A click on a card inside a column takes that card and everything lying on it: the ten, nine,
    // eight and seven go to the drag pile, and the face-down card below stays out.
    DragCard::XuLyClick(card(3, 10));
    ASSERT_EQ(DragCard::dragPile()->count(), 4);
    CardClickEffect& effect = *CardClickEffect::instance;
    ASSERT_EQ(effect.Cards.size(), 4u);
    for (const auto& [suit, rank] : {std::pair{3, 10}, {1, 9}, {2, 8}, {0, 7}})
        EXPECT_EQ(bordersOn(*card(suit, rank)), 1);
    EXPECT_EQ(effect.boders.back()->name, "boderLastCard");  // the run's top card
    EXPECT_EQ(effect.boders.front()->name, "BorderCard1");
    effect.CardDown();
    EXPECT_TRUE(effect.Cards.empty());
    EXPECT_TRUE(effect.boders.empty());
    EXPECT_EQ(DragCard::dragPile()->count(), 0);
    // The lists are empty as soon as CardDown returns, while the children of the cards are counted
    // only after a further frame.
    frame();
    for (const auto& [suit, rank] : {std::pair{3, 10}, {1, 9}, {2, 8}, {0, 7}})
        EXPECT_EQ(bordersOn(*card(suit, rank)), 0);
}

TEST_F(Borders, BordersFollowTheirCardsWhenTheLayoutMovesThem) {
    dealt();
    arrange(game(), {{"PileTable2", {"1_7"}}, {"PileTable6", {"2_8"}}});
    DragCard::XuLyClick(card(1, 7));
    CardClickEffect& effect = *CardClickEffect::instance;
    // This reference is used again after the move, so nothing up to the last check may end the
    // selection and destroy the border.
    SceneObject& border = *effect.boders[0].get();
    // Move the card without ending the selection and let the layout glide it over.
    DragCard::dragPile()->removeCards();
    // The card is taken off its old column by hand before it is added to the new one, because
    // adding does not remove it from the pile it came from.
    game().getPile("PileTable2")->removeCard(card(1, 7));
    game().getPile("PileTable6")->addCard(card(1, 7));
    game().drawCards();
    for (int i = 0; i < 3; ++i) frame(0.2f);
    const Vec3 cardAt = card(1, 7)->gameobject->position(), borderAt = border.position();
    EXPECT_NEAR(borderAt.x, cardAt.x, 1e-4);
    EXPECT_NEAR(borderAt.y, cardAt.y, 1e-4);
    // Without this check the test would also pass if neither the card nor its border had moved at
    // all.
    EXPECT_NEAR(cardAt.x, game().getPile("PileTable6")->frame()->position().x, 1e-4);
}

TEST_F(Borders, AMissingCardIsLoggedAndBordersNothing) {
    dealt();
    arrange(game(), {{"PileTable2", {"1_7"}}});
    Log::takeRecent();
    // The highlight looks the card up by the name of its scene object, so renaming the object is
    // enough to make the lookup fail. The name is put back before the checks.
    card(1, 7)->gameobject->name = "renamed";
    CardClickEffect::instance->ClickCard(*card(1, 7), 1);
    card(1, 7)->gameobject->name = "1_7";
    EXPECT_TRUE(CardClickEffect::instance->Cards.empty());
    const auto log = Log::takeRecent();
    EXPECT_NE(std::find(log.begin(), log.end(), "Error: Card not found!"), log.end())
        << ::testing::PrintToString(log);
}

TEST_F(Borders, ABackgroundTapDropsTheSelectionAndKeepsTheCounter) {
    dealt();
    arrange(game(), {{"PileTable2", {"1_7"}}});
    SceneObject* felt = SceneObject::Find("Felt");
    ASSERT_NE(felt, nullptr);
    PointerEvent event;
    // Nothing selected: nothing changes.
    felt->GetComponent<BackGroundScript>()->OnPointerClick(event);
    EXPECT_TRUE(CardClickEffect::instance->Cards.empty());
    DragCard::XuLyClick(card(1, 7));
    // The counter is set to a value other than zero after the selection, so that a tap which reset
    // it would be noticed.
    DragCard::countDuplicateTableClick = 1;
    felt->GetComponent<BackGroundScript>()->OnPointerClick(event);
    EXPECT_TRUE(CardClickEffect::instance->Cards.empty());
    EXPECT_EQ(DragCard::dragPile()->count(), 0);
    EXPECT_EQ(DragCard::countDuplicateTableClick, 1);
}

}  // namespace
}  // namespace cascade::test
