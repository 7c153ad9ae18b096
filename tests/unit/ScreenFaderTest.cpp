/*
 * Steps the engine through short frames and looks at the screen fader just before and just after
 * each moment when something is due: an alpha value, a scene load or a quit. Game time stands
 * still in those frames, so progress can only come from real time. The fader is a single object
 * that outlives scene loads, and the tests reach it through its static instance once a scene is
 * loaded. The log, the settings and the engine's quit flag are shared as well, so the tests empty
 * or reset them where a later check depends on it.
 */
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "common/SettingsKeys.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/EventSystem.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/Time.h"
#include "shell/ScreenFader.h"

namespace cascade::test {
namespace {

class ScreenFaderTest : public ShellFixture {
protected:
    // Frames whose game time is slowed to nothing: the fader must still run on real time.
    void realFrames(double seconds) {
        // The small margin absorbs the rounding error of adding up sixtieths, which could
        // otherwise add a frame: 0.35 seconds is meant to be 21 frames.
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) Engine::instance().frame(0, 1.f / 60.f);
    }
    ScreenFader& fader() { return *ScreenFader::Instance(); }
};

TEST_F(ScreenFaderTest, ItIsOneSurvivingOverlayAboveEverything) {
    load("Game-Landscape");
    ScreenFader* first = ScreenFader::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->gameObject().survivesSceneChange());
    EXPECT_GT(first->gameObject().GetComponent<Canvas>()->sortingOrder, 1000);
    EXPECT_EQ(first->alpha(), 0);
    load("Menu");
    EXPECT_EQ(ScreenFader::Instance(), first);
}

TEST_F(ScreenFaderTest, FadesOutInSevenTenthsAndInInEightTenthsOfRealTime) {
    load("Menu");
    fader().FadeOut();
    realFrames(0.35);
    // One frame changes alpha by about 0.024 here, so the tolerance allows for being one frame
    // off.
    EXPECT_NEAR(fader().alpha(), 0.5, 0.03);
    realFrames(0.35);
    EXPECT_FLOAT_EQ(fader().alpha(), 1);
    // While it shows, the overlay takes the taps.
    frame();
    EXPECT_TRUE(object("Overlay")->activeInHierarchy());
    EXPECT_EQ(EventSystem::current().raycast({640, 360}), object("Overlay"));
    fader().FadeIn();
    realFrames(0.4);
    EXPECT_NEAR(fader().alpha(), 0.5, 0.03);
    realFrames(0.4);
    EXPECT_FLOAT_EQ(fader().alpha(), 0);
    EXPECT_FALSE(object("Overlay")->activeSelf());
}

TEST_F(ScreenFaderTest, NamedSceneLoadsAtTheFadeOutTimeAndClearsFromTwiceThat) {
    load("Menu");
    // Empties the log, so that the scene name written by FadeToScene is the only line found.
    Log::takeRecent();
    fader().FadeToScene("Game-Portrait");
    EXPECT_EQ(Log::takeRecent(), std::vector<std::string>{"Game-Portrait"});
    realFrames(0.68);
    EXPECT_EQ(SceneManager::activeSceneName(), "Menu");
    realFrames(0.05);
    EXPECT_EQ(SceneManager::activeSceneName(), "Game-Portrait");
    // About 1.38 seconds in, just short of twice 0.7, the screen is still covered. The next step
    // reaches about 1.8, half way through the 0.8 second fade in.
    realFrames(0.65);
    EXPECT_FLOAT_EQ(fader().alpha(), 1);
    realFrames(0.42);
    EXPECT_NEAR(fader().alpha(), 0.5, 0.03);
}

TEST_F(ScreenFaderTest, ReloadBringsTheActiveSceneBackAtOneAndAHalfSeconds) {
    load("Game-Landscape");
    // The scene's name is the same before and after a reload, so this counter, which goes up by
    // one with each load of the game scene, shows that it happened.
    EXPECT_EQ(Settings::instance().getInt(Keys::soVanBaiDaChoi), 1);
    fader().FadeAndReload();
    realFrames(1.45);
    EXPECT_EQ(Settings::instance().getInt(Keys::soVanBaiDaChoi), 1);
    realFrames(0.1);
    EXPECT_EQ(SceneManager::activeSceneName(), "Game-Landscape");
    EXPECT_EQ(Settings::instance().getInt(Keys::soVanBaiDaChoi), 2);
    realFrames(0.4);
    EXPECT_FLOAT_EQ(fader().alpha(), 1);
    realFrames(0.45);
    EXPECT_NEAR(fader().alpha(), 0.5, 0.03);
}

TEST_F(ScreenFaderTest, NextSceneFollowsTheBuildOrder) {
    load("Menu");
    fader().FadeToNextScene();
    realFrames(0.95);
    EXPECT_EQ(SceneManager::activeSceneName(), "Menu");
    realFrames(0.1);
    EXPECT_EQ(SceneManager::activeSceneName(), "Game-Landscape");
}

TEST_F(ScreenFaderTest, QuitEndsTheAppAfterOneAndAQuarterSeconds) {
    load("Menu");
    fader().FadeAndQuit();
    realFrames(1.2);
    EXPECT_FALSE(Application::quitRequested());
    realFrames(0.1);
    EXPECT_TRUE(Application::quitRequested());
    EXPECT_FALSE(Engine::instance().quitRequested);  // recorded only, as under the driver

    Application::endsOnQuit = true;
    Application::resetRecords();
    fader().FadeAndQuit();
    realFrames(1.3);
    EXPECT_TRUE(Engine::instance().quitRequested);
    // The engine is shared by all tests, so the request is withdrawn before the next one runs.
    Engine::instance().quitRequested = false;
}

TEST_F(ScreenFaderTest, ANewSequenceReplacesTheRunningOne) {
    load("Menu");
    fader().FadeToScene("Game-Landscape");
    realFrames(0.3);
    fader().FadeToScene("Game-Portrait");
    // The second fade counts from its own start: its load is due 0.3 + 0.7 = 1.0 second in, and
    // the check comes at about 1.05.
    realFrames(0.75);
    EXPECT_EQ(SceneManager::activeSceneName(), "Game-Portrait");
}

}  // namespace
}  // namespace cascade::test
