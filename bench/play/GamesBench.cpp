// Headless games per second played by the automated player through the driver, one game process at a time and
// with several at once.
//   bench_play_games [GAMES] [PROCESSES]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "AutoPlayer.h"

using cascade::test::AutoPlayer;
using Clock = std::chrono::steady_clock;

namespace {

// Totals over all the games of one playGames call; seconds is the wall time of the whole batch,
// not a sum over threads.
struct Run {
    double seconds = 0;
    int won = 0, actions = 0, problems = 0;
};

Run playGames(int games, int processes) {
    Run run;
    std::atomic<int> next{0}, won{0}, actions{0}, problems{0};
    const auto start = Clock::now();
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(processes));
    for (int p = 0; p < processes; ++p)
        pool.emplace_back([&] {
            // Each thread claims its next game from the shared counter, so no game is played twice
            // and a slow one holds up only its own thread. With 100 games and 2 threads the
            // counter ends at 102, as each thread claims one index past the end.
            for (int i = next++; i < games; i = next++) {
                AutoPlayer::Options options;
                // The seed follows from the index alone, so the runs with different process counts
                // play the same seeds, from 1000 up.
                options.seed = 1000 + static_cast<uint64_t>(i);
                const auto r = AutoPlayer::play(options);
                won += r.won ? 1 : 0;
                actions += r.actions;
                problems += static_cast<int>(r.problems.size());
            }
        });
    // The threads write to locals captured by reference, so all must end before the totals are
    // read.
    for (auto& t : pool) t.join();
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.won = won;
    run.actions = actions;
    run.problems = problems;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const int games = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int processes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    for (int p : {1, processes}) {
        const Run run = playGames(games, p);
        std::printf(
            "%d draw-three games, %d process(es): %.2f s, %.1f games/s, %.0f actions/s, %d won, %d "
            "problems\n",
            games, p, run.seconds, games / run.seconds, run.actions / run.seconds, run.won, run.problems);
        // A problem in the first run ends the program before the second.
        if (run.problems > 0) return 1;
    }
    return 0;
}
