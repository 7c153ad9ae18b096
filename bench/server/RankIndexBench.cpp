// The in-memory rank index on its own: bulk build, rank of a player, a page of 100, a move.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "RankIndex.h"

namespace {

// Ids run from 1 to players, and the fixed seed gives the same scores, 0 to 999999, on each run,
// so two runs measure the same board. The third field repeats the id, which makes it unique per
// item.
std::vector<RankIndex::Item> board(std::int64_t players) {
    std::mt19937_64 random(1);
    std::vector<RankIndex::Item> items;
    items.reserve(static_cast<std::size_t>(players));
    for (std::int64_t id = 1; id <= players; ++id) {
        items.push_back(RankIndex::Item{id, static_cast<std::int64_t>(random() % 1000000), id,
                                        "Player " + std::to_string(id) + "|City|Vietnam|vn.png", "",
                                        "Vietnam"});
    }
    // assignSorted gets this vector as it stands, so the order has to be that of
    // RankIndex::before.
    std::sort(items.begin(), items.end(), RankIndex::before);
    return items;
}

void bulkBuild(benchmark::State& state) {
    const auto items = board(state.range(0));
    for (auto _ : state) {
        // The vector is moved into the index, so each pass needs its own copy, and the copying is
        // part of the measured time.
        auto copy = items;
        RankIndex index;
        index.assignSorted(std::move(copy));
        benchmark::DoNotOptimize(index.size());
    }
}

void rankOf(benchmark::State& state) {
    RankIndex index;
    index.assignSorted(board(state.range(0)));
    std::mt19937_64 random(2);
    for (auto _ : state) {
        // The remainder is 0 to players - 1, so adding 1 asks only for ids on the board, 1 to
        // 1000000 here.
        benchmark::DoNotOptimize(index.rankOf(
            1 + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(state.range(0)))));
    }
}

void page(benchmark::State& state) {
    RankIndex index;
    index.assignSorted(board(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Starts halfway down, at 500000 for a million players; summing the name lengths makes the
        // visitor read each item.
        index.visitRange(static_cast<std::uint64_t>(state.range(0) / 2), 100,
                         [&](std::uint64_t, const RankIndex::Item& item) { bytes += item.name.size(); });
    }
    benchmark::DoNotOptimize(bytes);
}

void move(benchmark::State& state) {
    RankIndex index;
    index.assignSorted(board(state.range(0)));
    std::mt19937_64 random(3);
    // The board's items carry 1 to players in this field, so moved ones, from players + 2 on, are
    // above them all.
    std::int64_t seq = state.range(0) + 1;
    for (auto _ : state) {
        const auto id = 1 + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(state.range(0)));
        index.upsert(
            RankIndex::Item{id, static_cast<std::int64_t>(random() % 1000000), ++seq, "moved", "", ""});
    }
}

}  // namespace

BENCHMARK(bulkBuild)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(rankOf)->Arg(1000000);
BENCHMARK(page)->Arg(1000000);
BENCHMARK(move)->Arg(1000000);
BENCHMARK_MAIN();
