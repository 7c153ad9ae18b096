// In-process benchmark, headless, of what keeping the game in progress adds to the frame after a move: the
// table and the move's undo step written as JSON into the settings store and saved in one transaction (the
// store file lies in the temporary folder). The argument is the number of undo steps the game holds at the
// start; each iteration adds one.
#include <benchmark/benchmark.h>

#include "HeadlessTable.h"
#include "game/GameScript.h"
#include "game/PileDeck.h"

using namespace cascade;

namespace {

void BM_SaveAfterMove(benchmark::State& state) {
    bench::dealtTable();
    GameScript& game = *GameScript::instance;
    // Draws and recycles, each one undo step, until the game holds as many as asked.
    while (game.undoSteps() < state.range(0)) {
        if (game.deckPile->count() > 0)
            game.draw();
        else
            game.recycle();
    }
    if (game.undoSteps() != state.range(0)) state.SkipWithError("the steps were not made");
    game.saveGame();  // the steps made before are in the store, as after their own moves
    // Each iteration is the save after one more move: a draw (untimed) and its undo step written.
    for (auto _ : state) {
        state.PauseTiming();
        if (game.deckPile->count() > 0)
            game.draw();
        else
            game.recycle();
        state.ResumeTiming();
        game.saveGame();
    }
}
// A fixed count of moves per run: every one adds a step, as in a game.
BENCHMARK(BM_SaveAfterMove)->Arg(1)->Arg(100)->Arg(500)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
