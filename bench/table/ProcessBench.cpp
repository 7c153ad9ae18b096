// Whole-process figures of the game, through the driver: the time from process start to the first frame
// drawn, and the peak memory of a game played for a while.
//   bench_table_process [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "DriverProcess.h"

using cascade::test::DriverProcess;
using Clock = std::chrono::steady_clock;

namespace {

long peakKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::vector<double> startup;
    long peak = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        DriverProcess game({"--scene", "Game-Landscape", "--seed", std::to_string(i)}, {},
                           {.soundOn = false});
        // The first frame: the scene's first step, drawn with the software renderer.
        game.send({{"cmd", "frames"}, {"n", 1}});
        game.send({{"cmd", "render"}});
        startup.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // A game: the deal, a pass through the stock, a minute of play, a few screenshots.
        game.step(3.5);
        for (int d = 0; d < 30; ++d) {
            const auto s = game.state();
            if (s["piles"]["PileDraw"].empty())
                game.send({{"cmd", "tap"}, {"object", "PileDraw"}});
            else
                game.send({{"cmd", "tap"}, {"object", s["piles"]["PileDraw"].back()[0]}});
        }
        game.step(60);
        game.send({{"cmd", "screenshot"}, {"path", (game.dataDir() / "later.png").string()}});
        peak = std::max(peak, peakKilobytes(game.pid()));
    }
    std::sort(startup.begin(), startup.end());
    std::printf("start to first frame drawn: median %.1f ms, min %.1f ms, max %.1f ms over %d runs\n",
                startup[startup.size() / 2], startup.front(), startup.back(), runs);
    std::printf("peak memory of a game (VmHWM): %.1f MiB\n", peak / 1024.0);
    return 0;
}
