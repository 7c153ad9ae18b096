/*
 * Sets up the engine once per process without window or sound, then steps frames by hand, so
 * benchmarks can start from a dealt table.
 */
#include "HeadlessTable.h"

#include <SDL_ttf.h>

#include <filesystem>

#include "platform/Assets.h"
#include "platform/AudioMixer.h"
#include "platform/Display.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/SceneManager.h"
#include "platform/Settings.h"
#include "scenes/Scenes.h"

namespace cascade::bench {

void frame(float dt) {
    Engine::instance().frame(dt, dt);
}

void headlessEngine() {
    static bool once = [] {
        Log::setEchoToStderr(false);
        Assets::setRoot(CASCADE_BENCH_ASSET_DIR);
        const auto dir = std::filesystem::temp_directory_path() / "cascade-bench";
        std::filesystem::create_directories(dir);
        Settings::instance().open(dir / "settings.db");
        TTF_Init();
        AudioMixer::instance().open(true);
        Display::instance().open(true, 1280, 720, "bench");
        registerScenes();
        return true;
    }();
    (void)once;
    // Outside the one-time block, so each call turns drawing off again after a benchmark that
    // turned it on.
    Engine::instance().drawFrames = false;
}

void dealtTable() {
    headlessEngine();
    Random::seed(1);
    SceneManager::loadImmediately("Game-Landscape");
    // 40 steps of 0.1 s give the deal 4 s of game time to finish.
    for (int i = 0; i < 40; ++i) frame(0.1f);
}

}  // namespace cascade::bench
