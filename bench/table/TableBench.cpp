// In-process benchmarks of the play scene: laying out the thirteen piles, a frame while all cards glide,
// drawing a 1280x720 frame with the software renderer, and how many frames an idle table draws.
#include <benchmark/benchmark.h>

#include <chrono>

#include "HeadlessTable.h"
#include "game/Card.h"
#include "game/EndGameEffect.h"
#include "game/GameScript.h"
#include "game/Pile.h"
#include "game/Solve.h"
#include "game/SuggestManager.h"
#include "platform/Display.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "platform/Tween.h"

using namespace cascade;

namespace {

using bench::dealtTable;
using bench::frame;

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

// Frames drawn during one minute of an idle table at 60 frames a second. With argument 0 the idle hint is
// kept off: only the clock label changes, once a second. With 1 the hint shows, and its sparkle steps eight
// times a second.
void BM_IdleTableFramesDrawn(benchmark::State& state) {
    dealtTable();
    auto* hints = GameScript::instance->gameObject().GetComponent<SuggestManager>();
    hints->TurnEffectOff();
    hints->enabled = state.range(0) != 0;
    Engine::instance().drawFrames = true;
    frame();
    for (auto _ : state) {
        const int before = Display::instance().framesDrawn();
        for (int i = 0; i < 60 * 60; ++i) frame();
        state.counters["drawn_per_second"] = (Display::instance().framesDrawn() - before) / 60.0;
    }
    Engine::instance().drawFrames = false;
}
BENCHMARK(BM_IdleTableFramesDrawn)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// A full table where every card lies face up in the columns, each column a descending alternating run, so the
// auto-complete has all 52 cards to send up.
void allFaceUpInColumns() {
    dealtTable();
    GameScript& game = *GameScript::instance;
    std::vector<std::vector<GameScript::PlacedCard>> piles(game.tablePiles().size());
    // Columns 1-4: king to ace, colours alternating (the suits in turn red, black).
    const int order[4][2] = {{0, 2}, {2, 0}, {1, 3}, {3, 1}};
    for (int column = 0; column < 4; ++column)
        for (int rank = 13; rank >= 1; --rank) {
            const int suit = order[column][rank % 2];
            for (auto& c : game.cardList)
                if (c->suitValue() == suit && c->rankValue() == rank)
                    piles[2 + static_cast<size_t>(column)].push_back({c.get(), true});
        }
    game.layTable(piles);
    frame();
}

void BM_HintSearch(benchmark::State& state) {
    dealtTable();
    auto* hints = GameScript::instance->gameObject().GetComponent<SuggestManager>();
    Log::setEchoToStderr(false);
    for (auto _ : state) benchmark::DoNotOptimize(hints->Suggest());
    Log::takeRecent();
}
BENCHMARK(BM_HintSearch);

void BM_HitCardsFullTable(benchmark::State& state) {
    allFaceUpInColumns();
    size_t moves = 0;
    for (auto _ : state) moves = GameScript::instance->_solve->HitCards().size();
    state.counters["moves"] = static_cast<double>(moves);
}
BENCHMARK(BM_HitCardsFullTable);

// The falling-cards animation from its start until the last firework is gone, frame by frame; with the
// argument 1 every frame is also drawn with the software renderer at 1280x720.
void BM_FallingCardsAnimation(benchmark::State& state) {
    const bool draw = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        dealtTable();
        GameScript& game = *GameScript::instance;
        std::vector<std::vector<GameScript::PlacedCard>> piles(game.tablePiles().size());
        for (auto& c : game.cardList)
            piles[9 + static_cast<size_t>(c->suitValue())].push_back({c.get(), true});
        game.layTable(piles);
        game.gameObject().GetComponent<EndGameEffect>()->ShowWinEffect();
        Engine::instance().drawFrames = draw;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        int frames = 0;
        const auto animating = [] {
            for (const auto& i : Templates::liveInstances())
                if (i.path == "fireWork" || i.path == "Prefabs/Card") return true;
            return false;
        };
        while (animating() && frames < 60 * 60) {
            frame();
            ++frames;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["frames"] = frames;
        state.counters["us_per_frame"] = seconds * 1e6 / frames;
        Engine::instance().drawFrames = false;
    }
}
BENCHMARK(BM_FallingCardsAnimation)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
