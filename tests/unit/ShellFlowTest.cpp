/*
 * Drives the menu and the play scene through their buttons and components, then checks the active
 * scene, the visible dialogs and the stored settings. Tests and shell share one Settings instance,
 * so a value that a control should pick up is stored before the scene holding that control is
 * loaded. Scene changes need frames to pass, which is why a press is followed by a run before the
 * scene name is read. Object pointers are looked up again after a load, since they belong to the
 * scene that was replaced.
 */
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "common/SettingsKeys.h"
#include "platform/Dropdown.h"
#include "platform/Image.h"
#include "platform/Screen.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "platform/Texture.h"
#include "platform/Toggle.h"
#include "shell/GameObjectManager.h"
#include "shell/LoadingFirst.h"
#include "shell/MenuPlayScript.h"
#include "shell/NotiBoard.h"
#include "shell/OrientationConfig.h"
#include "shell/PopupOptions.h"

namespace cascade::test {
namespace {

using ShellFlowTest = ShellFixture;

// Both buttons act at once when the state is gamewon; otherwise they open the notice board and act
// only after its OK button.
TEST_F(ShellFlowTest, NewGameAndBackToMenuGoAtOnceAfterAWinAndAskOtherwise) {
    struct Case {
        const char* button;
        bool won;
        const char* sceneAfter;
    };
    for (const Case c :
         {Case{"NewGameButton", true, "Game-Landscape"}, Case{"ButtonBackToMenu", true, "Menu"},
          Case{"NewGameButton", false, "Game-Landscape"}, Case{"ButtonBackToMenu", false, "Menu"}}) {
        SCOPED_TRACE(std::string(c.button) + (c.won ? " after a win" : " during a game"));
        dealt();
        // The deal has already counted a game, so the counter goes back to 0 and the 0 or 1
        // expected below is due to the press alone.
        Settings::instance().setInt(Keys::soVanBaiDaChoi, 0);
        if (c.won) GameScript::gameState = GameScript::GameState::gamewon;
        // Throws away the sounds of the deal; otherwise the list below would hold more than the
        // click.
        sounds();
        press(c.button);
        EXPECT_EQ(sounds(), std::vector<std::string>{"click"});
        if (!c.won) {
            ASSERT_TRUE(NotiBoard::notiBoard()->activeSelf());
            // Waits as long with the question open as the later wait for the scene change, so a
            // change that had started without OK would show here.
            run(2.1);
            EXPECT_EQ(Settings::instance().getInt(Keys::soVanBaiDaChoi), 0) << "nothing happens before OK";
            press("ButtonOk");
        } else {
            // The board may not exist in this scene yet, so the pointer is tested before its
            // state.
            EXPECT_FALSE(NotiBoard::notiBoard() && NotiBoard::notiBoard()->activeSelf());
        }
        run(2.1);
        EXPECT_EQ(SceneManager::activeSceneName(), c.sceneAfter);
        // Arriving in a new play scene takes the counter from 0 to 1, while going to the menu
        // leaves it at 0.
        EXPECT_EQ(Settings::instance().getInt(Keys::soVanBaiDaChoi),
                  std::string(c.sceneAfter) == "Menu" ? 0 : 1);
    }
}

TEST_F(ShellFlowTest, CancelLeavesTheGameAsItWas) {
    dealt();
    // Kept only to compare addresses: a reloaded play scene would have a GameScript of its own.
    const GameScript* before = GameScript::instance.get();
    press("NewGameButton");
    press("ButtonCancel");
    run(2.1);
    EXPECT_EQ(GameScript::gameState, GameScript::GameState::playing);
    EXPECT_EQ(GameScript::instance.get(), before);
    // This is the one game counted by the deal itself; a second start would have made it 2.
    EXPECT_EQ(Settings::instance().getInt(Keys::soVanBaiDaChoi), 1);
}

TEST_F(ShellFlowTest, FirstRunWithoutAPolicyPanelStillWritesTheDefaults) {
    load("Menu");
    // Loading the menu may already have stored values, so they are wiped just before the component
    // under test is created.
    Settings::instance().deleteAll();
    SceneObject* nickname = object("Input_Name");
    // Shown on purpose, so that the last check would notice if the component hid it.
    nickname->SetActive(true);
    SceneObject& holder = SceneManager::sceneRoot().CreateChild("Loader");
    auto& loading = holder.AddComponent<LoadingFirst>();  // created without its panels
    (void)loading;
    // No frame runs between adding the component and these checks, so the defaults have to be
    // written while it is being added.
    EXPECT_TRUE(Settings::instance().getBool(Keys::play_again));
    EXPECT_EQ(Settings::instance().getInt(Keys::drawCards), 0);
    EXPECT_TRUE(Settings::instance().getBool(Keys::sound));
    EXPECT_TRUE(Settings::instance().getBool(Keys::endAnimation));
    EXPECT_TRUE(nickname->activeSelf());  // left to its own rule
}

TEST_F(ShellFlowTest, ThePopupStartsClosedOnTopAndShowsTheStoredValues) {
    // Sound is stored as false and the draw choice as 1, so a popup that ignored the settings and
    // showed plain defaults would fail.
    Settings::instance().setInt(Keys::drawCards, 1);
    Settings::instance().setBool(Keys::sound, false);
    Settings::instance().setBool(Keys::endAnimation, true);
    Settings::instance().setBool(Keys::play_again, true);
    load("Menu");
    SceneObject* popup = object("PopupOptions");
    EXPECT_FALSE(popup->activeSelf());
    auto* options = popup->GetComponent<PopupOptions>();
    EXPECT_EQ(options->DrawCards->value(), 1);
    EXPECT_FALSE(options->Sound->isOn());
    EXPECT_TRUE(options->EndAnimation->isOn());
    // Drawn above the menu's buttons (the first-run panels come later in the tree).
    EXPECT_GT(popup->GetSiblingIndex(), object("ButtonPlay")->GetSiblingIndex());

    // Both new values differ from the stored ones, 1 to 0 and true to false, so each is a real
    // change that the popup has to write.
    options->DrawCards->setValue(0);
    options->EndAnimation->setIsOn(false);
    EXPECT_EQ(Settings::instance().getInt(Keys::drawCards), 0);
    EXPECT_FALSE(Settings::instance().getBool(Keys::endAnimation));
    EXPECT_FALSE(Settings::instance().hasPendingChanges());  // each change is saved at once
}

TEST_F(ShellFlowTest, OrientationCyclesWithItsIconsAndIgnoresUnknownValues) {
    load("Menu");
    auto* config = object("ButtonOrientation")->GetComponent<OrientationConfig>();
    ASSERT_NE(config, nullptr);
    struct Step {
        int stored;
        const char* label;
        const char* icon;
    };
    // Starting from 0 the stored value runs 1, 2 and back to 0, so three presses cover the whole
    // cycle.
    const Step steps[] = {{1, "Landscape", "UI/Icons/orientation_landscape"},
                          {2, "Portrait", "UI/Icons/orientation_portrait"},
                          {0, "Auto", "UI/Icons/orientation_auto"}};
    for (const Step& s : steps) {
        config->Switch();
        EXPECT_EQ(Settings::instance().getInt(Keys::orientation), s.stored);
        EXPECT_FALSE(Settings::instance().hasPendingChanges());
        EXPECT_EQ(config->OrientationText->text, s.label);
        EXPECT_EQ(config->Icon->sprite, TextureCache::get(s.icon));
        EXPECT_EQ(Screen::orientation(), ScreenOrientation::AutoRotation);
        // The screen stays in auto-rotation throughout and the choice only limits the allowed
        // poses: 1 forbids portrait, 2 forbids landscape, and 0 allows both.
        EXPECT_EQ(Screen::autorotateToPortrait, s.stored != 1);
        EXPECT_EQ(Screen::autorotateToLandscapeRight, s.stored != 2);
    }
    Settings::instance().setInt(Keys::orientation, 3);
    // Portrait was allowed after the step to 0. Clearing the flag first makes it visible if the
    // switch applied any orientation for the unknown value 3.
    Screen::autorotateToPortrait = false;
    config->Switch();
    EXPECT_EQ(Settings::instance().getInt(Keys::orientation), 3);
    EXPECT_EQ(config->OrientationText->text, "Auto");
    EXPECT_FALSE(Screen::autorotateToPortrait);

    // Creating the control re-applies the stored choice and writes it back.
    Settings::instance().setInt(Keys::orientation, 2);
    Settings::instance().save();
    load("Menu");
    config = object("ButtonOrientation")->GetComponent<OrientationConfig>();
    EXPECT_EQ(config->OrientationText->text, "Portrait");
    EXPECT_FALSE(Screen::autorotateToLandscapeLeft);
}

TEST_F(ShellFlowTest, ThePlaySceneFollowsTheChoiceAndThePose) {
    struct Case {
        int orientation;
        bool upright;
        const char* scene;
    };
    // Only the choice 0 looks at the pose. 1 and 2 fix the scene whichever way the device is held,
    // and values outside 0 to 2 give landscape even when it is upright.
    const Case cases[] = {{0, false, "Game-Landscape"}, {0, true, "Game-Portrait"},
                          {1, true, "Game-Landscape"},  {1, false, "Game-Landscape"},
                          {2, false, "Game-Portrait"},  {2, true, "Game-Portrait"},
                          {-1, true, "Game-Landscape"}, {3, true, "Game-Landscape"}};
    for (const Case& c : cases)
        EXPECT_EQ(MenuPlayScript::playSceneFor(c.orientation, c.upright), c.scene)
            << c.orientation << " " << c.upright;

    load("Menu");
    Settings::instance().setInt(Keys::orientation, 0);
    // Upside down counts as upright too. With the choice 0 the play button then limits rotation to
    // the portrait poses before the portrait scene appears.
    Screen::setDeviceOrientation(DeviceOrientation::PortraitUpsideDown);
    object("MenuController")->GetComponent<MenuPlayScript>()->LoadScenePlay();
    EXPECT_TRUE(Screen::autorotateToPortraitUpsideDown);
    EXPECT_FALSE(Screen::autorotateToLandscapeLeft);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::AutoRotation);
    run(0.8);
    EXPECT_EQ(SceneManager::activeSceneName(), "Game-Portrait");
}

TEST_F(ShellFlowTest, TheUpdateOfferReadsTheAppVersionAndTheStoredCounters) {
    struct Case {
        const char* app;
        const char* stored;
        bool cancelled;
        int games, returnAfter;
        bool offer;
    };
    // Versions compare part by part and a missing part counts as older, so 1.2 is offered 1.2.0.
    // After a cancelled offer the games played must exceed the stored limit: 20 of 20 gives no
    // offer, 21 does. Without a cancel the counters do not matter, as 0 against 50 shows.
    const Case cases[] = {
        {"1.0.3", "1.0.4", false, 0, 0, true}, {"1.0.4", "1.0.4", false, 0, 0, false},
        {"1.1", "1.0.4", false, 0, 0, false},  {"1.2", "1.2.0", false, 0, 0, true},
        {"1.0", "1.1", true, 20, 20, false},   {"1.0", "1.1", true, 21, 20, true},
        {"1.0", "1.1", true, 0, 0, false},     {"1.0", "1.1", false, 0, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.app) + " vs " + c.stored);
        Application::setVersion(c.app);
        Settings& s = Settings::instance();
        s.setString(Keys::nowVersionAndroid, c.stored);
        s.setBool(Keys::cancelUpdate, c.cancelled);
        s.setInt(Keys::soVanBaiDaChoi, c.games);
        s.setInt(Keys::soVanUpdate, c.returnAfter);
        load("Menu");
        // The dialog may not exist when there is nothing to offer, and a null pointer counts as no
        // offer.
        EXPECT_EQ(NotiBoard::notiChoose3() && NotiBoard::notiChoose3()->activeSelf(), c.offer);
    }
    // The version is held by Application and not in the stored settings, so the build's own one is
    // put back by hand for later tests.
    Application::setVersion(CASCADE_VERSION);
}

}  // namespace
}  // namespace cascade::test
