// Process start to the first frame of the menu with the backend configured, against a server that is up, a
// port that refuses, and an address that never answers (the connect time-out): the client must never make
// the start wait.
//   bench_online_startup [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DriverProcess.h"
#include "ServerProcess.h"

using cascade::test::DriverProcess;
using Clock = std::chrono::steady_clock;

namespace {

// Milliseconds from process start to the first frame of the menu, one run.
double startToFirstFrame(const std::string& backend) {
    const auto start = Clock::now();
    DriverProcess game({"--scene", "Menu", "--backend-url", backend, "--location-url", backend + "/location",
                        "--flag-url", backend + "/flags/"},
                       {}, {.soundOn = false});
    game.send({{"cmd", "frames"}, {"n", 1}});
    game.send({{"cmd", "render"}});
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const auto dir =
        std::filesystem::temp_directory_path() / ("cascade-bench-startup-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string database = (dir / "server.db").string();
    ServerProcess::command({"init", "--db", database});
    ServerProcess server({"--db", database}, (dir / "server.log").string());
    const struct {
        const char* name;
        std::string url;
    } backends[] = {
        {"server up", "http://127.0.0.1:" + std::to_string(server.port())},
        {"port refuses", "http://127.0.0.1:9"},
        {"address never answers", "http://10.255.255.1:8480"},
    };
    for (const auto& backend : backends) {
        std::vector<double> times;
        times.reserve(static_cast<size_t>(runs));
        for (int i = 0; i < runs; ++i) times.push_back(startToFirstFrame(backend.url));
        std::sort(times.begin(), times.end());
        std::printf("%-22s median %.1f ms, min %.1f ms, max %.1f ms over %d runs\n", backend.name,
                    times[times.size() / 2], times.front(), times.back(), runs);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
