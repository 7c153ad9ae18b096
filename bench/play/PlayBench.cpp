// In-process benchmarks of pointer play: the hit test under a point of a full table, and one tap that makes a
// move, from the pointer events to the piles changed.
#include <benchmark/benchmark.h>

#include "HeadlessTable.h"
#include "game/Card.h"
#include "game/GameScript.h"
#include "game/Pile.h"
#include "platform/Camera.h"
#include "platform/Display.h"
#include "platform/Engine.h"
#include "platform/EventSystem.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"

using namespace cascade;

namespace {

using bench::dealtTable;
using bench::frame;

Card* cardNamed(GameScript& game, const std::string& name) {
    for (auto& c : game.cardList)
        if (c->name() == name) return c.get();
    return nullptr;
}

// Lays the given cards out on the columns, face up, the rest face down in the stock; glides end.
void layColumns(GameScript& game, const std::vector<std::vector<std::string>>& columns) {
    std::vector<std::vector<GameScript::PlacedCard>> layout(13);
    std::vector<std::string> placed;
    for (size_t i = 0; i < columns.size(); ++i)
        for (const auto& name : columns[i]) {
            layout[2 + i].push_back({cardNamed(game, name), true});
            placed.push_back(name);
        }
    for (auto& c : game.cardList)
        if (std::find(placed.begin(), placed.end(), c->name()) == placed.end())
            layout[0].push_back({c.get(), false});
    game.layTable(layout);
    GameScript::gameState = GameScript::GameState::playing;
    for (int i = 0; i < 3; ++i) frame(0.2f);
}

// A screen point on the visible part of a card: its top strip, which the cards above it leave uncovered.
Vec2 pointOn(const Card& card) {
    const Vec3 p = card.gameobject->position();
    const Vec2 size = card.gameobject->size();
    return Camera::main().worldToScreen({p.x, p.y + size.y / 2 - 0.08f});
}

// Every card of the deck on the seven columns, face up: the most objects a hit test can meet.
void BM_HitTestFullTable(benchmark::State& state) {
    dealtTable();
    GameScript& game = *GameScript::instance;
    std::vector<std::vector<std::string>> columns(7);
    for (int i = 0; i < 52; ++i)
        columns[static_cast<size_t>(i % 7)].push_back(Card::nameOf(i / 13, 13 - i % 13));
    layColumns(game, columns);
    const Vec2 deep = pointOn(*cardNamed(game, columns[6][0]));  // the lowest card of a column of seven
    const Vec2 felt = Camera::main().worldToScreen({0, -4.7f});
    bool hitCard = true;
    for (auto _ : state) {
        SceneObject* hit = EventSystem::current().raycast(hitCard ? deep : felt);
        benchmark::DoNotOptimize(hit);
        hitCard = !hitCard;
    }
    state.counters["objects"] = static_cast<double>(game.cardsContainer()->childCount());
}
BENCHMARK(BM_HitTestFullTable);

// With the seven of hearts selected, a tap on a black eight moves it there; the next round moves it back to
// the other eight. Timed: the press and release of the moving tap, which change the piles before they return.
void BM_TapThatMoves(benchmark::State& state) {
    dealtTable();
    GameScript& game = *GameScript::instance;
    layColumns(game, {{"1_13", "2_12"}, {"0_9", "2_8"}, {"1_9", "3_8", "1_7"}});
    Card& seven = *cardNamed(game, "1_7");
    Card* targets[2] = {cardNamed(game, "2_8"), cardNamed(game, "3_8")};
    EventSystem& events = EventSystem::current();
    int moves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Vec2 select = pointOn(seven);
        events.pointerDown(0, select);
        events.pointerUp(0, select);
        Card& target = *targets[moves % 2];
        const Vec2 at = pointOn(target);
        state.ResumeTiming();
        events.pointerDown(0, at);
        events.pointerUp(0, at);
        state.PauseTiming();
        if (seven.getPile() != target.getPile()) state.SkipWithError("the tap made no move");
        ++moves;
        for (int i = 0; i < 2; ++i) frame(0.2f);  // the layout and its glides
        state.ResumeTiming();
    }
    state.counters["moves"] = moves;
}
BENCHMARK(BM_TapThatMoves);

}  // namespace

BENCHMARK_MAIN();
