// The three win animations: what each creates, in what order, and what it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ArrangedTable.h"
#include "TableFixture.h"
#include "common/SettingsKeys.h"
#include "game/DragCard.h"
#include "game/EndGameEffect.h"
#include "game/PileSuit.h"
#include "game/PileTable.h"
#include "platform/Camera.h"
#include "platform/ParticleSystem.h"
#include "platform/Random.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "platform/Texture.h"

namespace cascade::test {
namespace {

// winWith returns void because the ASSERT macros of googletest need that. A failed ASSERT leaves
// only the helper, and the calling test goes on.
class EndAnimation : public TableFixture {
protected:
    // Wins a table one card from the end (the king of clubs waits on the first column), drawing this
    // animation.
    void winWith(int animation, const std::string& scene = "Game-Landscape");
};

// The result is a snapshot of the instances alive now, so it has to be asked for again after each
// run of frames.
std::vector<Templates::Instance> effects(const std::string& path) {
    std::vector<Templates::Instance> out;
    for (const auto& i : Templates::liveInstances())
        if (i.path == path) out.push_back(i);
    return out;
}

void EndAnimation::winWith(int animation, const std::string& scene) {
    dealt(scene);
    TableSpec layout;
    const char* piles[4] = {"PileDiamond", "PileHeart", "PileSpade", "PileClub"};
    // Clubs stop at the queen while the other suits are complete: 3 times 13 plus 12 makes 51
    // cards, and the king of clubs placed below is the 52nd.
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 1; rank <= (suit == 3 ? 12 : 13); ++rank)
            layout[piles[suit]].push_back(Card::nameOf(suit, rank));
    layout["PileTable1"] = {"3_13"};
    arrange(*GameScript::instance, layout);
    // The value is forced after the deal and right before the winning move, so that the next
    // random draw is the choice of the animation.
    Random::forceNext({animation});
    // The double tap sends the king to its foundation, and the frame after it lets the game take
    // note of the win.
    GameScript::instance->tablePile[0]->getCard()->gameobject->GetComponent<DragCard>()->OnDoubleClick();
    frame();
    ASSERT_EQ(GameScript::gameState, GameScript::GameState::gamewon);
    ASSERT_EQ(GameScript::instance->_endAnimationType, animation);
}

TEST_F(EndAnimation, SuitBurstsEveryFourSecondsEachLivingSix) {
    Settings::instance().setBool(Keys::endAnimation, true);
    winWith(0);
    frame();
    auto bursts = effects("Prefabs/Firework");
    ASSERT_EQ(bursts.size(), 4u);
    const float xs[4] = {-3, -1.5f, 0, 1.5f};
    // The bursts run club, diamond, spade, heart from left to right, which is not the numbering of
    // the suits used for cards.
    const char* textures[4] = {"Textures/Particles/club", "Textures/Particles/diamond",
                               "Textures/Particles/spade", "Textures/Particles/heart"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(bursts[i].object->position().x, xs[i], 1e-4);
        EXPECT_NEAR(bursts[i].object->position().y, -3.5f, 1e-4);
        const auto* own = bursts[i].object->GetComponent<ParticleSystem>();
        const auto* explosion = bursts[i].object->FindChild("Explosion")->GetComponent<ParticleSystem>();
        EXPECT_EQ(own->textures.at(0)->name(), textures[i]);
        EXPECT_EQ(explosion->textures.at(0)->name(), textures[i]);
    }
    // The suit bursts leave the dark background off, unlike the two other animations.
    EXPECT_FALSE(GameScript::instance->blackBG->activeSelf());
    run(4.0);
    EXPECT_EQ(effects("Prefabs/Firework").size(), 8u);  // the second generation overlaps the first
    // About 6.1 seconds have passed now. The bursts from the start ended at 6, those from second 4
    // live until 10, and the next are not due before 8, so four remain.
    run(2.1);
    EXPECT_EQ(effects("Prefabs/Firework").size(), 4u);  // the first is gone after six seconds
}

TEST_F(EndAnimation, ALongFrameStartsOneBurstAndThePaceGoesOn) {
    Settings::instance().setBool(Keys::endAnimation, true);
    winWith(0);
    frame();
    ASSERT_EQ(effects("Prefabs/Firework").size(), 4u);
    // The app was suspended for 40 seconds: ten periods were missed, one burst comes.
    frame(40);
    // The first four bursts outlived their six seconds during the long frame, so the four found
    // here are new. Making up for all ten missed periods would have given forty.
    run(1.0);
    EXPECT_EQ(effects("Prefabs/Firework").size(), 4u);
    // The next one follows within a period and overlaps the last.
    run(4.0);
    // Five seconds after the long frame its bursts are still within their six seconds, and the
    // next four have joined them.
    EXPECT_EQ(effects("Prefabs/Firework").size(), 8u);
}

TEST_F(EndAnimation, SuitBurstsLieOnScreenInEveryOrientation) {
    struct Case {
        const char* scene;
        Vec2 screen;
    } const cases[] = {{"Game-Landscape", {1280, 720}},
                       {"Game-Portrait", {720, 1280}},
                       {"Game-Portrait", {600, 1300}},
                       {"Game-Portrait", {300, 1300}}};
    Settings::instance().setBool(Keys::endAnimation, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(static_cast<int>(c.screen.x)) + "x" +
                     std::to_string(static_cast<int>(c.screen.y)));
        // The size is set before the table is won, so that the bursts are placed for this screen.
        Camera::main().screenSize = c.screen;
        winWith(0, c.scene);
        frame();
        const auto bursts = effects("Prefabs/Firework");
        ASSERT_EQ(bursts.size(), 4u);
        const Rect view = Camera::main().worldRect();
        for (size_t i = 0; i < 4; ++i) {
            const float x = bursts[i].object->position().x;
            // The margin of 0.25 keeps the centre of a burst clear of the edge instead of merely
            // inside the view.
            EXPECT_GT(x, view.x + 0.25f) << "burst " << i;
            EXPECT_LT(x, view.x + view.w - 0.25f) << "burst " << i;
            if (i > 0) {
                // The order must be strict, so that on the narrowest screen the bursts may move
                // closer together but never share a place or swap.
                EXPECT_GT(x, bursts[i - 1].object->position().x) << "club, diamond, spade, heart";
            }
        }
        SceneManager::shutdown();
    }
    Camera::main().screenSize = {1280, 720};
}

TEST_F(EndAnimation, FallingCardsGoKingsFirstSuitsInTurnAndLeaveNoCard) {
    Settings::instance().setBool(Keys::endAnimation, true);
    winWith(1);
    frame();
    EXPECT_TRUE(GameScript::instance->blackBG->activeSelf());
    std::vector<std::string> fallen;
    std::set<std::string> seen;
    // The loop is limited to 2400 frames, so an animation that stalls fails the count below
    // instead of running forever.
    for (int i = 0; i < 60 * 40 && fallen.size() < 52; ++i) {
        frame();
        for (const auto& b : effects("Boder")) {
            // The border hangs on the falling card itself, so the name of its parent tells which
            // card is falling.
            const std::string card = b.object->parent()->name;
            // A border is seen again in later frames; insert reports true only the first time, so
            // the list keeps the order in which the cards started to fall.
            if (seen.insert(card).second) fallen.push_back(card);
        }
    }
    ASSERT_EQ(fallen.size(), 52u);
    EXPECT_EQ(fallen[0], "0_13");
    EXPECT_EQ(fallen[1], "1_13");
    // A card comes at index (13 - rank) * 4 + suit: the queen of suit 0 gives 4, and the ace of
    // suit 3 gives 51, the last.
    EXPECT_EQ(fallen[4], "0_12");
    EXPECT_EQ(fallen.back(), "3_1");
    // The last card has only just started when the loop ends, so it gets time to finish and its
    // firework to clear.
    run(3);
    for (const auto& card : GameScript::instance->cardList) {
        EXPECT_EQ(SceneObject::Find(card->name()), nullptr) << card->name();
        // The Card itself stays in the list after its scene object is destroyed, and its handle
        // then reads as null. Code that walks cardList after a win has to allow for that.
        EXPECT_EQ(card->gameobject.get(), nullptr);
    }
    // Every card ended in a firework, which cleans itself up.
    EXPECT_TRUE(effects("fireWork").empty());
    // A resize after the fall must not touch the cards that are gone.
    Camera::main().screenSize = {900, 900};
    frame();
    Camera::main().screenSize = {1280, 720};
}

TEST_F(EndAnimation, OneFireworkShowInsideTheEffectsLayer) {
    Settings::instance().setBool(Keys::endAnimation, true);
    winWith(2);
    frame();
    run(2);
    const auto shows = effects("Prefab/PhaoHoa");
    // The count is taken two seconds into the show, so a second show started in that time would be
    // caught as well.
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0].object->parent()->name, "CanvasFX");
    EXPECT_TRUE(GameScript::instance->blackBG->activeSelf());
}

TEST_F(EndAnimation, NothingPlaysWithTheSettingOff) {
    for (int type = 0; type < 3; ++type) {
        // The setting only stops the playing: winWith still checks that the forced type was drawn.
        Settings::instance().setBool(Keys::endAnimation, false);
        winWith(type);
        // Five seconds is longer than the four-second period of the suit bursts, so a delayed
        // first burst would show up too.
        run(5);
        EXPECT_TRUE(effects("Prefabs/Firework").empty());
        EXPECT_TRUE(effects("Prefab/PhaoHoa").empty());
        EXPECT_TRUE(effects("Boder").empty());
        EXPECT_FALSE(GameScript::instance->blackBG->activeSelf());
        // With no animation to wait for, the panel that holds the total score must be showing by
        // now.
        EXPECT_TRUE(GameScript::instance->total_score->gameObject().parent()->activeSelf());
        SceneManager::shutdown();
    }
}

}  // namespace
}  // namespace cascade::test
