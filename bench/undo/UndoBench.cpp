// In-process benchmarks of undo on a dealt table, headless: the capture each move makes of the whole table,
// and one undo (the table restored from its capture, the thirteen piles laid out again, 52 glides started).
#include <benchmark/benchmark.h>

#include <chrono>

#include "HeadlessTable.h"
#include "game/Card.h"
#include "game/DragCard.h"
#include "game/GameScript.h"
#include "game/PileDeck.h"
#include "game/TableState.h"
#include "platform/SceneObject.h"
#include "platform/Tween.h"

using namespace cascade;

namespace {

using bench::dealtTable;

void BM_CaptureTable(benchmark::State& state) {
    dealtTable();
    const GameScript& game = *GameScript::instance;
    for (auto _ : state) benchmark::DoNotOptimize(game.captureTable());
}
BENCHMARK(BM_CaptureTable);

// Each iteration draws from the stock (a move, untimed), times its undo, and lets the glides and sounds end
// (untimed) as the frames of a game would.
void BM_UndoRestoreAndRelay(benchmark::State& state) {
    dealtTable();
    GameScript& game = *GameScript::instance;
    for (auto _ : state) {
        game.deckPile->getCard()->gameobject->GetComponent<DragCard>()->OnSingleClick();
        const auto start = std::chrono::steady_clock::now();
        const bool undone = game.Undo();
        const auto end = std::chrono::steady_clock::now();
        if (!undone) state.SkipWithError("the draw was not undone");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        for (int i = 0; i < 2; ++i) bench::frame(0.2f);
    }
    Tween::clear();
}
BENCHMARK(BM_UndoRestoreAndRelay)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
