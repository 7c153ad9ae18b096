// The sound player's rules: names, the sound setting, the looping "win" music, one player across scenes.
#include <gtest/gtest.h>

#include "TableFixture.h"
#include "common/SettingsKeys.h"
#include "common/SoundConfig.h"
#include "platform/AudioSource.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"

namespace cascade::test {
namespace {

using Sound = TableFixture;

TEST_F(Sound, NamesAreExactAndTheSettingSilencesAll) {
    SoundConfig& player = SoundConfig::Instance();
    player.Play("Click");
    player.Play("");
    player.Play("nope");
    EXPECT_TRUE(sounds().empty());
    player.Play("click");
    player.Play("flip");
    player.Play("flip");
    EXPECT_EQ(sounds(), (std::vector<std::string>{"click", "flip", "flip"}));
    // Two quick flips overlap.
    EXPECT_GE(AudioMixer::instance().activeVoices(), 2);
    Settings::instance().setBool(Keys::sound, false);
    player.Play("click");
    player.Play("win");
    EXPECT_TRUE(sounds().empty());
}

TEST_F(Sound, WinLoopsUntilALaterRequestClearsTheLoop) {
    SoundConfig& player = SoundConfig::Instance();
    EXPECT_EQ(player.Win, nullptr);  // decoded on its first play
    player.Play("win");
    ASSERT_NE(player.Win, nullptr);
    const double pass = player.Win->seconds();
    AudioSource& channel = *player.audioSource();
    EXPECT_TRUE(channel.loop());
    AudioMixer::instance().advanceSilent(pass * 2.5);
    EXPECT_TRUE(channel.isPlaying());
    // Ignored requests (sound off) leave the loop alone.
    Settings::instance().setBool(Keys::sound, false);
    player.Play("click");
    EXPECT_TRUE(channel.loop());
    Settings::instance().setBool(Keys::sound, true);
    // A click plays over the music, which then finishes its current pass and stops.
    player.Play("click");
    EXPECT_FALSE(channel.loop());
    AudioMixer::instance().advanceSilent(pass * 0.4);
    EXPECT_TRUE(channel.isPlaying());
    AudioMixer::instance().advanceSilent(pass * 0.7);
    EXPECT_FALSE(channel.isPlaying());
    EXPECT_EQ(sounds(), (std::vector<std::string>{"win", "click"}));
}

TEST_F(Sound, OnePlayerSurvivesSceneChangesAndANewerOneReplacesIt) {
    load();
    SoundConfig& first = SoundConfig::Instance();
    EXPECT_EQ(&SoundConfig::Instance(), &first);
    EXPECT_EQ(first.gameObject().name, "(singleton) SoundConfig");
    EXPECT_TRUE(first.gameObject().survivesSceneChange());
    load("Menu");
    EXPECT_EQ(&SoundConfig::Instance(), &first);
    // A scene that carries its own player replaces the older one.
    SceneObject& carrier = SceneManager::sceneRoot().CreateChild("ScenePlayer");
    carrier.AddComponent<AudioSource>();
    SoundConfig& newer = carrier.AddComponent<SoundConfig>();
    frame();
    EXPECT_EQ(&SoundConfig::Instance(), &newer);
    EXPECT_EQ(SceneObject::Find("(singleton) SoundConfig"), nullptr);
}

}  // namespace
}  // namespace cascade::test
