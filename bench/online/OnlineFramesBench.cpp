// The worst frame time, headless, while the online client is busy (a sign-in, the player record upload, the
// version request, a location lookup and ten flag downloads in flight against a real cascade-server on
// loopback), against the same number of frames with no network activity. Frames are paced at 60 a second,
// as the game's loop runs them.
//   bench_online_frames [ROUNDS] [all|backend|location|flags]   (the last picks one kind of request)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessTable.h"
#include "ServerProcess.h"
#include "online/BackendManager.h"
#include "online/FlagFiles.h"
#include "online/LocationFromIP.h"
#include "platform/Application.h"
#include "platform/BackendClient.h"
#include "platform/HttpTransport.h"
#include "platform/MainThread.h"
#include "platform/SceneManager.h"

using namespace cascade;
using Clock = std::chrono::steady_clock;

namespace {

bool busy() {
    return Http::transport().inFlight() > 0 || BackendClient::instance().requestsInFlight() > 0 ||
           MainThread::pending() > 0;
}

// One paced frame; returns its duration in milliseconds.
double pacedFrame() {
    const auto start = Clock::now();
    bench::frame();
    const auto spent = Clock::now() - start;
    std::this_thread::sleep_for(std::chrono::microseconds(16667) - spent);
    return std::chrono::duration<double, std::milli>(spent).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::string only = argc > 2 ? argv[2] : "all";
    const auto with = [&only](const char* kind) { return only == "all" || only == kind; };
    const auto dir =
        std::filesystem::temp_directory_path() / ("cascade-bench-online-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string database = (dir / "server.db").string();
    ServerProcess::command({"init", "--db", database});
    ServerProcess server({"--db", database}, (dir / "server.log").string());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());

    bench::headlessEngine();
    Application::setPersistentDataPath(dir);
    BackendClient::instance().configure(url);
    LocationFromIP::url = url + "/location";
    LocationFromIP::FlagLink = url + "/flags/";
    SceneManager::loadImmediately("Menu");
    // The first menu registers the device; wait for it to settle.
    for (int i = 0; i < 600 && (i < 10 || busy()); ++i) pacedFrame();

    const char* flags[] = {"us", "gb", "fr", "de", "it", "es", "jp", "br", "ca", "au"};
    double worstIdle = 0, worstBusy = 0;
    std::vector<double> idleMaxima, busyMaxima;
    int busyFrames = 0;
    for (int round = 0; round < rounds; ++round) {
        std::filesystem::remove_all(FlagFiles::PathFlag());
        BackendManager* manager = BackendManager::Instance();
        // Busy: everything at once, then frames until every answer has been handled.
        if (with("backend")) {
            manager->PlayerAuthentication(
                [manager] {
                    manager->SavePlayer({}, {});
                    manager->CheckUpdateVersion({}, {});
                },
                false);
            // Asked for before the sign-in has answered: these wait for it.
            manager->SavePlayer({}, {});
            manager->CheckUpdateVersion({}, {});
        }
        if (with("location")) manager->StartCoroutine(LocationFromIP::RequestLocation());
        if (with("flags"))
            for (const char* code : flags)
                manager->StartCoroutine(
                    FlagFiles::DownAndSaveSprite(LocationFromIP::FlagLink + code + ".png"));
        double roundBusy = 0;
        int frames = 0;
        while (busy() || RoutineRunner::count() > 0 || frames < 2) {
            roundBusy = std::max(roundBusy, pacedFrame());
            ++frames;
        }
        busyFrames += frames;
        // Idle: as many frames with nothing on its way.
        double roundIdle = 0;
        for (int i = 0; i < std::max(frames, 60); ++i) roundIdle = std::max(roundIdle, pacedFrame());
        idleMaxima.push_back(roundIdle);
        busyMaxima.push_back(roundBusy);
        worstIdle = std::max(worstIdle, roundIdle);
        worstBusy = std::max(worstBusy, roundBusy);
    }
    std::sort(idleMaxima.begin(), idleMaxima.end());
    std::sort(busyMaxima.begin(), busyMaxima.end());
    std::printf("rounds %d, busy frames %d (%.1f a round)\n", rounds, busyFrames,
                double(busyFrames) / rounds);
    std::printf("worst frame, no network activity: %.3f ms (median of the rounds' worst %.3f ms)\n",
                worstIdle, idleMaxima[idleMaxima.size() / 2]);
    std::printf("worst frame, requests in flight:  %.3f ms (median of the rounds' worst %.3f ms)\n",
                worstBusy, busyMaxima[busyMaxima.size() / 2]);
    std::printf("difference of the medians: %.3f ms\n",
                busyMaxima[busyMaxima.size() / 2] - idleMaxima[idleMaxima.size() / 2]);
    SceneManager::shutdown();
    BackendClient::instance().reset();
    Http::setTransport(nullptr);
    std::filesystem::remove_all(dir);
    return 0;
}
