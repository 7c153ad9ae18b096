/*
 * Prepares the process once and then each test afresh, and offers the helpers that load scenes,
 * pass time and look at the game. Time moves only when a helper runs frames, so a test decides
 * exactly how much of an animation or a delay has passed. Settings, audio, log and scenes are
 * shared by the whole process, which is why setup resets them and teardown closes them.
 */
#include "TableFixture.h"

#include <chrono>

#include "common/SettingsKeys.h"
#include "common/SoundConfig.h"
#include "online/LocationFromIP.h"
#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/AudioMixer.h"
#include "platform/BackendClient.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Routine.h"
#include "platform/SceneManager.h"
#include "platform/Settings.h"
#include "scenes/Scenes.h"

namespace cascade::test {

void TableFixture::SetUpTestSuite() {
    // The framework calls this for every suite, but the static initialiser runs its body only the
    // first time.
    static bool once = [] {
        Log::setEchoToStderr(false);
        Assets::setRoot(CASCADE_TEST_ASSET_DIR);
        AudioMixer::instance().open(true);
        registerScenes();
        RoutineRunner::rethrowFailures = true;
        // No test reaches a server by chance: loopback port 9 refuses at once. Online tests name their own.
        LocationFromIP::url = "http://127.0.0.1:9/location";
        LocationFromIP::FlagLink = "http://127.0.0.1:9/flags/";
        return true;
    }();
    (void)once;
}

void TableFixture::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("cascade-unit-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir_);
    // The settings must be open before the sound value is stored below.
    Settings::instance().open(dir_ / "settings.db");
    Application::setPersistentDataPath(dir_);
    BackendClient::instance().reset();
    Settings::instance().setBool(Keys::sound, true);
    Random::seed(7);
    Application::resetRunState();
    // Sounds and log lines left by an earlier test are taken out and dropped.
    AudioMixer::instance().takePlayed();
    Log::takeRecent();
}

void TableFixture::TearDown() {
    // Scenes end while the settings are still open, and the folder goes only after the database in
    // it is closed.
    SceneManager::shutdown();
    Settings::instance().close();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void TableFixture::load(const std::string& scene) {
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(SceneManager::loadImmediately(scene));
    frame();
}

void TableFixture::run(double seconds) {
    // The small margin keeps rounding in the sum from adding a frame: 1 second is 60 frames, not
    // 61.
    for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) frame();
}

void TableFixture::dealt(const std::string& scene) {
    load(scene);
    run(3.2);
    ASSERT_EQ(GameScript::gameState, GameScript::GameState::playing);
}

std::vector<std::string> TableFixture::sounds() {
    std::vector<std::string> out;
    for (const auto& clip : AudioMixer::instance().takePlayed())
        out.push_back(SoundConfig::soundNameOf(clip));
    return out;
}

// Returns null if no card matches; the game keeps ownership.
Card* TableFixture::card(int suit, int rank) {
    for (auto& c : game().cardList)
        if (c->suitValue() == suit && c->rankValue() == rank) return c.get();
    return nullptr;
}

}  // namespace cascade::test
