// The idle hint: the search's priority and list format, the outline it shows, and when it shows.
#include <gtest/gtest.h>

#include <algorithm>

#include "ArrangedTable.h"
#include "TableFixture.h"
#include "game/PileDeck.h"
#include "game/SuggestManager.h"
#include "platform/EventSystem.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

namespace cascade::test {
namespace {

using Hint = TableFixture;
using List = std::vector<std::string>;

SuggestManager& hints() {
    return *GameScript::instance->gameObject().GetComponent<SuggestManager>();
}

TableSpec wonTable() {
    TableSpec layout;
    const char* names[4] = {"PileDiamond", "PileHeart", "PileSpade", "PileClub"};
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 1; rank <= 13; ++rank) layout[names[suit]].push_back(Card::nameOf(suit, rank));
    return layout;
}

// Every case lays out a few piles; the other cards wait face down in the stock.
struct Case {
    const char* what;
    TableSpec layout;
    bool emptyStock;
    std::optional<List> expected;
};

TEST_F(Hint, SearchOrderAndListFormat) {
    // A full set of foundations minus the cards a case needs keeps the stock out of the way.
    const std::vector<Case> cases = {
        {"waste to a foundation first",
         {{"PileWaste", {"1_5"}},
          {"PileHeart", {"1_1", "1_2", "1_3", "1_4"}},
          {"PileTable1", {"3_7"}},
          {"PileTable2", {"0_6"}}},
         false,
         List{"1_4", "1_5"}},
        {"waste ace to the first empty foundation",
         {{"PileWaste", {"3_1"}}, {"PileDiamond", {"0_1"}}, {"PileHeart", {"1_1"}}},
         false,
         List{"3", "3_1"}},
        {"waste to a column", {{"PileWaste", {"0_6"}}, {"PileTable3", {"2_7"}}}, false, List{"0_6", "2_7"}},
        {"the waste card passes a column whose top card is face down, however well it would fit",
         {{"PileWaste", {"0_6"}}, {"PileTable1", {"~2_7"}}, {"PileTable3", {"3_7"}}},
         false,
         List{"0_6", "3_7"}},
        {"waste king to the first empty column",
         {{"PileWaste", {"2_13"}},
          {"PileTable1", {"0_5"}},
          {"PileTable2", {"0_6"}},
          {"PileTable3", {"0_7"}},
          {"PileTable5", {"0_9"}},
          {"PileTable6", {"0_10"}},
          {"PileTable7", {"0_11"}}},
         false,
         List{"8", "2_13"}},
        {"a face-down top card before a foundation move further right",
         {{"PileTable2", {"~1_9"}}, {"PileTable5", {"3_1"}}},
         false,
         List{"0", "1_9"}},
        {"a column top card to a foundation", {{"PileTable4", {"2_1"}}}, false, List{"1", "2_1"}},
        {"a run onto a target's top card, top card first",
         {{"PileTable2", {"2_7"}}, {"PileTable5", {"~0_10", "1_6", "3_5", "0_4"}}},
         false,
         List{"2_7", "0_4", "3_5", "1_6"}},
        {"a lone king to the first empty column",
         {{"PileTable1", {"2_10"}},
          {"PileTable3", {"0_3"}},
          {"PileTable4", {"3_8"}},
          {"PileTable5", {"1_5"}},
          {"PileTable6", {"3_13"}},
          {"PileTable7", {"2_12"}}},
         false,
         List{"6", "3_13"}},
        {"the stock when nothing else moves", {{"PileTable1", {"2_9"}}}, false, List{"12", "PileDraw"}},
        {"nothing once every card is home", wonTable(), true, std::nullopt},
    };
    for (const Case& c : cases) {
        dealt();
        arrange(game(), c.layout);
        EXPECT_EQ(game().deckPile->count() == 0, c.emptyStock) << c.what;
        EXPECT_EQ(hints().Suggest(), c.expected) << c.what;
    }
}

TEST_F(Hint, ShowsAfterTenIdleSecondsAndGoesAtTheNextPress) {
    // A scene that comes up more than ten seconds after the app started: no hint during the deal.
    Time::time = std::max(Time::time, 20.0);
    load();
    run(3.2);
    EXPECT_TRUE(hints().outlinedNames().empty());
    arrange(game(), {{"PileWaste", {"1_5"}}, {"PileHeart", {"1_1", "1_2", "1_3", "1_4"}}});
    hints().TurnEffectOff();
    hints().timeWaitSuggest = Time::time;
    run(9.5);
    EXPECT_TRUE(hints().outlinedNames().empty());
    run(0.6);
    EXPECT_EQ(hints().outlinedNames(), (List{"1_4", "1_5"}));
    // The outline and its sparkle hang on the outlined card and follow it.
    SceneObject* five = SceneObject::Find("1_5");
    ASSERT_NE(five, nullptr);
    EXPECT_NE(five->FindChild("boderLastCard"), nullptr);
    EXPECT_NE(five->FindChild("boderParticle"), nullptr);
    // Shown once per idle spell, however long it lasts.
    run(15);
    EXPECT_EQ(hints().outlinedNames().size(), 2u);
    // A press anywhere (here on the felt).
    Engine::instance().queueInput({InputEvent::Type::PointerDown, 0, {5, 700}, 0, 0});
    Engine::instance().queueInput({InputEvent::Type::PointerUp, 0, {5, 700}, 0, 0});
    frame();
    frame();
    EXPECT_TRUE(hints().outlinedNames().empty());
    EXPECT_EQ(five->FindChild("boderLastCard"), nullptr);
}

TEST_F(Hint, TheStockGetsTheLargerOutlineAndNoMoveLogsInputNull) {
    dealt();
    arrange(game(), {{"PileTable1", {"2_9"}}});
    hints().timeWaitSuggest = Time::time;  // no idle hint of its own during the test
    hints().TurnEffectOff();
    hints().TurnEffectOn();
    EXPECT_EQ(hints().outlinedNames(), (List{"PileDraw"}));
    const SceneObject* outline = SceneObject::Find("PileDraw")->FindChild("boderLastCard");
    ASSERT_NE(outline, nullptr);
    const float stockScale = outline->localScale.x;
    // Against a card's outline, the stock's is larger by 145 to 101 (the stock's frame is drawn at 0.7).
    hints().setBoder(SceneObject::Find("2_9"), -1);
    const SceneObject* cardOutline = SceneObject::Find("2_9")->FindChild("boderLastCard");
    ASSERT_NE(cardOutline, nullptr);
    EXPECT_NEAR(stockScale / cardOutline->localScale.x, 145.f / 101.f, 1e-4);
    hints().TurnEffectOff();
    // No move and an empty stock: nothing is shown and "Input null" is logged.
    while (Card* card = game().deckPile->getCard()) game().deckPile->removeCard(card);
    Log::takeRecent();
    hints().TurnEffectOn();
    EXPECT_TRUE(hints().outlinedNames().empty());
    const auto log = Log::takeRecent();
    EXPECT_NE(std::find(log.begin(), log.end(), "Error: Input null"), log.end());
}

}  // namespace
}  // namespace cascade::test
