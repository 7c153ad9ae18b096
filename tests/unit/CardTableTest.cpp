// Cards, piles and their layout on a live play scene.
#include <gtest/gtest.h>

#include <map>

#include "TableFixture.h"
#include "common/SettingsKeys.h"
#include "game/DragCard.h"
#include "game/PileDeck.h"
#include "game/PileDrag.h"
#include "game/PileSuit.h"
#include "game/PileTable.h"
#include "game/PileWaste.h"
#include "platform/Camera.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/Tween.h"

namespace cascade::test {
namespace {

using CardTable = TableFixture;

// Lets every running glide reach its end.
void settle(TableFixture& t) {
    // At most 30 frames of 0.05 seconds are run, which is 1.5 seconds of glide. The loop stops
    // early once no tween is left, and the cap keeps a tween that never ends from hanging the
    // test.
    for (int i = 0; i < 30 && Tween::count() > 0; ++i) Engine::instance().frame(0.05f, 0.05f);
    (void)t;
}

TEST(Card, NamesColoursAndCopies) {
    const struct {
        int suit, rank;
        const char* name;
        bool red;
    } cases[] = {{0, 1, "0_1", true}, {1, 10, "1_10", true}, {2, 12, "2_12", false}, {3, 13, "3_13", false}};
    for (const auto& c : cases) {
        // A card built directly from suit and rank has neither a scene object nor a pile, so it
        // can be used without a loaded scene. Suits 0 and 1 are red, 2 and 3 black.
        Card copy(c.suit, c.rank, true);
        EXPECT_EQ(copy.name(), c.name);
        EXPECT_EQ(copy.isRed(), c.red) << c.name;
        EXPECT_EQ(copy.hasSuit(), static_cast<Card::Suit>(c.suit));
        EXPECT_EQ(copy.hasRang(), static_cast<Card::Rang>(c.rank));
        EXPECT_TRUE(copy.isVisible());
        EXPECT_EQ(copy.gameobject.get(), nullptr);
        EXPECT_EQ(copy.getPile(), nullptr);
        EXPECT_FALSE(copy.didCardScore());
    }
}

TEST_F(CardTable, LiveCardsAreNamedFaceDownAndShareTheImageCache) {
    load();
    ASSERT_EQ(game().cardList.size(), 52u);
    const auto cacheBefore = Card::spriteCards().at("2_12");
    for (const auto& card : game().cardList) {
        ASSERT_NE(card->gameobject.get(), nullptr);
        EXPECT_EQ(card->gameobject->name, card->name());
        EXPECT_EQ(card->gameobject->parent()->name, "Cards");
        EXPECT_EQ(card->gameobject->size(), game().cardSize());
    }
    Card& queen = *card(2, 12);
    // The starting face is remembered instead of assumed, since two flips must restore whichever
    // side was showing.
    const bool faceUp = queen.isVisible();
    queen.flip();
    queen.flip();
    EXPECT_EQ(queen.isVisible(), faceUp);
    // A new game reuses the cached images.
    load();
    EXPECT_EQ(Card::spriteCards().at("2_12"), cacheBefore);
    EXPECT_EQ(card(2, 12)->front, cacheBefore);
}

TEST_F(CardTable, PileListOperations) {
    Pile pile(Pile::Kind::Table);
    EXPECT_EQ(pile.getCard(), nullptr);
    EXPECT_EQ(pile.firstCard(), nullptr);
    EXPECT_EQ(pile.getLastCardVisible(), nullptr);
    // The copies are added from the bottom up: a is face down at the bottom, b and c are face up,
    // and c lies on top.
    Card* a = pile.addCopy(0, 5, false);
    Card* b = pile.addCopy(1, 4, true);
    Card* c = pile.addCopy(2, 3, true);
    EXPECT_EQ(a->getPile(), &pile);
    // Despite its name, getTopCard returns the first card of the list, the bottom one, while
    // getCard returns the last. getLastCardVisible returns b, the face-up card deepest in the
    // pile, not c.
    EXPECT_EQ(pile.getTopCard(), a);
    EXPECT_EQ(pile.getCard(), c);
    EXPECT_EQ(pile.getLastCardVisible(), b);
    EXPECT_EQ(pile.ListToMove(b), (std::vector<Card*>{b, c}));

    Pile other(Pile::Kind::Table);
    // addCards points the cards at their new pile but leaves them listed in the old one. Until
    // RemoveCards runs, b and c are in both lists, so a move always needs both calls.
    other.addCards(pile.ListToMove(b));
    EXPECT_EQ(other.cards, (std::vector<Card*>{b, c}));
    EXPECT_EQ(b->getPile(), &other);
    // RemoveCards takes out the given card and all cards lying on it. It goes by the list, not by
    // the link of the card, since b already points at the other pile here.
    pile.RemoveCards(b);
    EXPECT_EQ(pile.cards, (std::vector<Card*>{a}));
    pile.removeCard(c);  // not in the pile: nothing happens
    EXPECT_EQ(pile.count(), 1);
    pile.removeCards();
    EXPECT_EQ(pile.count(), 0);
    EXPECT_EQ(b->getPile(), &other);  // removing never clears the link
}

TEST_F(CardTable, EveryPileHasTheKindOfItsNameAndItsCopiesKeepIt) {
    dealt();
    const std::map<std::string, Pile::Kind> kinds = {
        {"PileDraw", Pile::Kind::Deck},    {"PileWaste", Pile::Kind::Waste},
        {"PileTable1", Pile::Kind::Table}, {"PileTable7", Pile::Kind::Table},
        {"PileDiamond", Pile::Kind::Suit}, {"PileClub", Pile::Kind::Suit}};
    for (const auto& [name, kind] : kinds) {
        ASSERT_NE(game().getPile(name), nullptr) << name;
        EXPECT_EQ(game().getPile(name)->kind(), kind) << name;
    }
    EXPECT_EQ(DragCard::dragPile()->kind(), Pile::Kind::Drag);
    EXPECT_EQ(game().GetWastePile()->kind(), Pile::Kind::Waste);
    // These getters hand out copies of the piles, and a copy must keep the kind of its original.
    for (const auto& copy : game().GetTablePile()) EXPECT_EQ(copy->kind(), Pile::Kind::Table);
    for (const auto& copy : game().GetSuitPile()) EXPECT_EQ(copy->kind(), Pile::Kind::Suit);
}

TEST_F(CardTable, DragPileKeepsPileLinks) {
    dealt();
    PileDrag* drag = DragCard::dragPile();
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->frame()->position(), (Vec3{0, -5, 0}));
    Card* top = game().tablePile[3]->getCard();
    // Unlike addCard of an ordinary pile, AddCard of the drag pile leaves the link of the card
    // alone, so a dragged card still knows the column it came from.
    drag->AddCard(top);
    EXPECT_EQ(top->getPile(), game().tablePile[3].get());
    // The drag pile cannot be reached by name through the game; DragCard::dragPile() is the way to
    // it.
    EXPECT_EQ(game().getPile("PileDrag"), nullptr);
    // A new play scene starts with an empty drag pile.
    load();
    EXPECT_EQ(DragCard::dragPile()->count(), 0);
}

TEST(PileTableSteps, WideOrCompactByCountAndScene) {
    // The cases sit on both sides of each limit: landscape keeps wide steps up to 9 cards and
    // portrait up to 11. A scene that is neither gets compact steps even for a single card.
    const struct {
        int count;
        const char* scene;
        bool wide;
    } cases[] = {{9, "Game-Landscape", true},
                 {10, "Game-Landscape", false},
                 {11, "Game-Portrait", true},
                 {12, "Game-Portrait", false},
                 {1, "Menu", false}};
    for (const auto& c : cases)
        EXPECT_EQ(PileTable::usesWideSteps(c.count, c.scene), c.wide) << c.count << c.scene;
    // The first argument tells whether the card is face up, the second whether the column uses
    // wide steps.
    EXPECT_FLOAT_EQ(PileTable::stepAfter(true, true), 0.37f);
    EXPECT_FLOAT_EQ(PileTable::stepAfter(false, true), 0.2f);
    EXPECT_FLOAT_EQ(PileTable::stepAfter(true, false), 0.26f);
    EXPECT_FLOAT_EQ(PileTable::stepAfter(false, false), 0.15f);
}

TEST_F(CardTable, ColumnCascadesDownFromItsFrame) {
    dealt();
    settle(*this);
    PileTable& column = *game().tablePile[6];  // six face down, one face up
    const Vec3 frame = column.frame()->position();
    float y = frame.y;
    int previousIndex = -1;
    for (const Card* c : column.cards) {
        const Vec3 p = c->gameobject->position();
        EXPECT_NEAR(p.x, frame.x, 1e-4);
        EXPECT_NEAR(p.y, y, 1e-4);
        EXPECT_GT(c->gameobject->GetSiblingIndex(), previousIndex);  // each card drawn over the one below
        previousIndex = c->gameobject->GetSiblingIndex();
        // The step depends on the card just placed, not on the next one. Six face-down cards at
        // 0.2 each put the face-up seventh 1.2 below the frame. Wide steps are right here because
        // seven cards are within the limit of either play scene.
        y -= PileTable::stepAfter(c->isVisible(), true);
    }
}

TEST_F(CardTable, StockStacksBelowItsFrame) {
    dealt();
    settle(*this);
    const Vec3 frame = game().deckPile->frame()->position();
    float z = frame.z;
    for (const Card* c : game().deckPile->cards) {
        // The step is taken before the comparison, so even the bottom card lies 0.1 off the frame
        // and the third one 0.3. The tolerance is wider than for x and y because the sum gathers
        // rounding errors.
        z -= 0.1f;
        EXPECT_NEAR(c->gameobject->position().x, frame.x, 1e-4);
        EXPECT_NEAR(c->gameobject->position().y, frame.y, 1e-4);
        EXPECT_NEAR(c->gameobject->position().z, z, 1e-3);
    }
}

// The waste fan: which slot each card lies on, top card first.
TEST_F(CardTable, WasteFansTheNewestCards) {
    const struct {
        int drawMode, draws, played;
        std::vector<int> slots;  // slot of each waste card, top card first
    } cases[] = {
        {1, 2, 1, {0, 1, 1, 1, 1, 1}},  // draw three twice, one played: fan of 2, older cards on slot 1
        {1, 1, 0, {0, 1, 2}},          {1, 2, 0, {0, 1, 2, 2, 2, 2}},
        {1, 1, 3, {0, 0, 0}},  // counter at 0: all on slot 0
        {0, 3, 0, {0, 0, 0}},  // draw one
    };
    for (const auto& c : cases) {
        Settings::instance().setInt(Keys::drawCards, c.drawMode);
        dealt();
        for (int i = 0; i < c.draws; ++i) game().drawCardWaste();
        // DecreaseWaste lowers only the fan counter; the cards stay in the waste. In the first
        // case six cards remain while the counter falls from 3 to 2, so the top card takes slot 0
        // and the other five share slot 1.
        for (int i = 0; i < c.played; ++i) game().DecreaseWaste();
        game().wastePile->drawDeck();
        settle(*this);
        const auto& waste = game().wastePile->cards;
        ASSERT_EQ(waste.size(), c.slots.size());
        SceneObject* cards = SceneObject::Find("Cards");
        for (size_t k = 0; k < waste.size(); ++k) {
            // The top card is the last in the list, so k counts from the end: with six cards, k =
            // 0 reads index 5 and k = 5 reads index 0.
            const Card* wc = waste[waste.size() - 1 - k];
            const Vec3 slot = game().WastePosition[static_cast<size_t>(c.slots[k])]->position();
            EXPECT_NEAR(wc->gameobject->position().x, slot.x, 1e-4)
                << "card " << k << " of case " << c.slots.size();
            // The whole waste is the frontmost block, top card in front.
            EXPECT_EQ(wc->gameobject->GetSiblingIndex(), cards->childCount() - 1 - static_cast<int>(k));
        }
        // The scene is torn down so that the next case deals into a fresh one with its own draw
        // mode.
        SceneManager::shutdown();
    }
}

TEST_F(CardTable, LayoutKeepsTheLongestColumnOnScreenAtEveryAspect) {
    for (Vec2 screen :
         {Vec2{1280, 720}, Vec2{720, 1280}, Vec2{2560, 1080}, Vec2{1024, 768}, Vec2{1080, 2400}}) {
        // The screen size is set before the deal, so the table is laid out for this shape from the
        // start.
        Camera::main().screenSize = screen;
        dealt(screen.y > screen.x ? "Game-Portrait" : "Game-Landscape");
        // Build the tallest column: six face-down cards, then king to ace face up.
        PileTable& column = *game().tablePile[6];
        std::vector<Card*> all;
        for (auto& c : game().cardList) all.push_back(c.get());
        // Every pile is emptied first, or the cards reused below would be listed in two piles and
        // be laid out by both.
        for (Pile* p : game().tablePiles()) p->Clear();
        // The first 19 cards of the list serve whatever their rank, because the steps depend only
        // on the count and the faces. With compact steps, six at 0.15 and twelve at 0.26 put the
        // last card 4.02 below the frame.
        for (int i = 0; i < 19; ++i) {
            Card* c = all[static_cast<size_t>(i)];
            // A card is flipped only when its face differs from the one wanted: the first six must
            // be face down and the other thirteen face up.
            if ((i >= 6) != c->isVisible()) c->flip();
            column.addCard(c);
        }
        column.drawDeck();
        settle(*this);
        const Rect view = Camera::main().worldRect();
        const Card* last = column.getCard();
        // The position of a card is its centre, so half its height is taken off to reach the lower
        // edge. World y grows upwards, which makes view.y the bottom of the screen.
        const float bottom = last->gameobject->position().y - last->gameobject->size().y / 2;
        EXPECT_GT(bottom, view.y) << screen.x << "x" << screen.y;
        // Cards stay below the top bar and inside the sides.
        const SceneObject* topFrame = game().suitPile[3]->frame();
        EXPECT_LT(topFrame->position().y + topFrame->size().y / 2, view.y + view.h);
        EXPECT_LT(topFrame->position().x + topFrame->size().x / 2, view.x + view.w);
        SceneManager::shutdown();
    }
    // The camera is shared between tests, so the size used by the others is put back.
    Camera::main().screenSize = {1280, 720};
}

TEST_F(CardTable, ResizingMovesTheTable) {
    dealt();
    const Vec3 before = game().tablePile[0]->frame()->position();
    Camera::main().screenSize = {720, 1280};
    // The new size is picked up during a frame, and only then do the glides start that settle
    // waits for.
    frame();
    settle(*this);
    const Vec3 after = game().tablePile[0]->frame()->position();
    // The frame must have moved to another x, or the checks below could pass on a table that
    // ignored the resize.
    EXPECT_NE(before.x, after.x);
    const Rect view = Camera::main().worldRect();
    EXPECT_GT(after.x - game().cardSize().x / 2, view.x);
    EXPECT_NEAR(game().tablePile[0]->getCard()->gameobject->position().x, after.x, 1e-3);
    Camera::main().screenSize = {1280, 720};
}

}  // namespace
}  // namespace cascade::test
