// In-process benchmarks of the statistics, on a settings store in the temporary folder holding a number of
// games (the argument), half of each draw mode, mostly won: what opening the panel or the driver's state
// costs (the rows read as games and both modes' figures computed, from the rows the store keeps in memory and
// from the file at the first reading), and the write of one game's row (its own save transaction).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "common/GameRecords.h"
#include "common/Statistics.h"
#include "platform/Log.h"
#include "platform/Settings.h"

using namespace cascade;
namespace fs = std::filesystem;

namespace {

// A fresh store in a folder of its own holding `games` rows; returns the store's file.
fs::path storeWithGames(int64_t games) {
    std::string pattern = (fs::temp_directory_path() / "cascade-bench-statistics-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    fs::path file = fs::path(pattern) / "settings.db";
    Settings& settings = Settings::instance();
    settings.open(file);
    for (int64_t i = 0; i < games; ++i)
        GameRecords::add({1'766'000'000 + i * 300, i % 2 == 1, 2000 + (i * 37) % 4000, 120 + i % 600,
                          i % 7 != 0, 80 + i % 60});
    settings.save();
    return file;
}

void removeStore(const fs::path& file) {
    Settings::instance().close();
    std::error_code ec;
    fs::remove_all(file.parent_path(), ec);
}

void figuresOfBothModes() {
    const std::vector<GameRecord> records = GameRecords::read();
    benchmark::DoNotOptimize(Statistics::of(records, false));
    benchmark::DoNotOptimize(Statistics::of(records, true));
}

void BM_FiguresFromRows(benchmark::State& state) {
    const fs::path file = storeWithGames(state.range(0));
    for (auto _ : state) figuresOfBothModes();
    removeStore(file);
}
BENCHMARK(BM_FiguresFromRows)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// The first reading after the start: the store opened and the table read from the file.
void BM_FiguresFromTheFile(benchmark::State& state) {
    const fs::path file = storeWithGames(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Settings::instance().close();
        state.ResumeTiming();
        Settings::instance().open(file);
        figuresOfBothModes();
    }
    removeStore(file);
}
BENCHMARK(BM_FiguresFromTheFile)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// One game's row written and saved, as a won game or one given up does.
void BM_WriteOneRow(benchmark::State& state) {
    const fs::path file = storeWithGames(state.range(0));
    int64_t i = 0;
    for (auto _ : state) {
        GameRecords::add({1'767'000'000 + ++i, false, 3000, 300, true, 120});
        if (!Settings::instance().save()) state.SkipWithError("the row was not saved");
    }
    removeStore(file);
}
BENCHMARK(BM_WriteOneRow)->Arg(100)->Arg(10'000)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    Log::setEchoToStderr(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
