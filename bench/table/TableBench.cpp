// In-process benchmarks of the play scene: laying out the thirteen piles, a frame while all cards glide,
// drawing a 1280x720 frame with the software renderer, and how many frames an idle table draws.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <filesystem>

#include "game/Card.h"
#include "game/GameScript.h"
#include "game/Pile.h"
#include "platform/Assets.h"
#include "platform/AudioMixer.h"
#include "platform/Display.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/SceneManager.h"
#include "platform/Settings.h"
#include "platform/Tween.h"
#include "scenes/Scenes.h"

using namespace cascade;

namespace {

void frame(float dt = 1.f / 60.f) { Engine::instance().frame(dt, dt); }

// A dealt landscape table, headless.
void dealtTable() {
    static bool once = [] {
        Log::setEchoToStderr(false);
        Assets::setRoot(CASCADE_BENCH_ASSET_DIR);
        const auto dir = std::filesystem::temp_directory_path() / "cascade-bench-table";
        std::filesystem::create_directories(dir);
        Settings::instance().open(dir / "settings.db");
        IMG_Init(IMG_INIT_PNG);
        TTF_Init();
        AudioMixer::instance().open(true);
        Display::instance().open(true, 1280, 720, "bench");
        registerScenes();
        return true;
    }();
    (void)once;
    Random::seed(1);
    Engine::instance().drawFrames = false;
    SceneManager::loadImmediately("Game-Landscape");
    for (int i = 0; i < 200; ++i) frame();
}

void BM_LayoutAllPiles(benchmark::State& state) {
    dealtTable();
    for (auto _ : state) GameScript::instance->drawCards();
    Tween::clear();
}
BENCHMARK(BM_LayoutAllPiles);

void BM_FrameWhileAllCardsGlide(benchmark::State& state) {
    dealtTable();
    GameScript& game = *GameScript::instance;
    for (auto _ : state) {
        state.PauseTiming();
        // Send every card on a fresh 0.3 s glide from somewhere else.
        for (auto& card : game.cardList) card->gameobject->setPosition({0, 0, 0});
        game.drawCards();
        state.ResumeTiming();
        frame();
    }
    state.counters["tweens"] = Tween::count();
}
BENCHMARK(BM_FrameWhileAllCardsGlide);

void BM_SoftwareRender1280x720(benchmark::State& state) {
    dealtTable();
    for (auto _ : state) Display::instance().render(Engine::instance().clearColor);
}
BENCHMARK(BM_SoftwareRender1280x720)->Unit(benchmark::kMillisecond);

// Frames drawn during one minute of an idle table at 60 frames a second: the clock label changes once a
// second, so about 60 drawn frames are expected.
void BM_IdleTableFramesDrawn(benchmark::State& state) {
    dealtTable();
    Engine::instance().drawFrames = true;
    frame();
    for (auto _ : state) {
        const int before = Display::instance().framesDrawn();
        for (int i = 0; i < 60 * 60; ++i) frame();
        state.counters["drawn_per_second"] = (Display::instance().framesDrawn() - before) / 60.0;
    }
    Engine::instance().drawFrames = false;
}
BENCHMARK(BM_IdleTableFramesDrawn)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
