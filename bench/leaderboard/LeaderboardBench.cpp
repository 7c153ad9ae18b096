// In-process benchmarks of the leaderboard screen, headless: creating it with both lists cached (202 pooled
// rows made, 200 bound), applying a download of 2 x 100 entries with every row changed and with none changed,
// and a frame of the screen scrolling drawn at 1280x720 in software next to a frame of the play scene.
#include <benchmark/benchmark.h>

#include <string>

#include "HeadlessTable.h"
#include "common/SettingsKeys.h"
#include "online/LeaderManager.h"
#include "platform/Display.h"
#include "platform/Engine.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/ScrollRect.h"
#include "platform/Settings.h"
#include "scenes/Scenes.h"

using namespace cascade;

namespace {

void cacheBothLists() {
    Settings& s = Settings::instance();
    s.setString(Keys::myId, "u150");
    for (const char* list : {"MyRank", "Top"}) {
        for (int i = 1; i <= 100; ++i)
            s.setString(list + std::to_string(i), std::to_string(90000 - i) + ":Player " + std::to_string(i) +
                                                      ":u" + std::to_string(i + 100) + ":Hanoi - Vietnam");
        s.setInt(std::string("leaders") + list + "Count", 100);
    }
    s.setString("leadersMyRankHead", "101");
    s.setString("leadersMyRankTail", "200");
    s.save();
}

LeaderManager& menuWithScreen() {
    bench::headlessEngine();
    cacheBothLists();
    SceneManager::loadImmediately("Menu");
    bench::frame();
    openLeaderboard();
    bench::frame();
    return *LeaderManager::Instance();
}

LeaderMap download(int64_t scoreShift) {
    LeaderMap map;
    for (int key = 1; key <= 100; ++key) {
        auto record = std::make_shared<LeaderBoard>();
        record->setUserId("u" + std::to_string(key + 100 + scoreShift % 2));
        record->setRank(key + 100);
        record->setDisplayName("Player " + std::to_string(key + scoreShift));
        record->setScore(90000 - key + scoreShift);
        record->setLocation(scoreShift % 2 ? "Lyon - France" : "Hanoi - Vietnam");
        map[key] = record;
    }
    return map;
}

void BM_CreateScreenWithCachedLists(benchmark::State& state) {
    bench::headlessEngine();
    cacheBothLists();
    SceneManager::loadImmediately("Menu");
    bench::frame();
    for (auto _ : state) {
        openLeaderboard();
        state.PauseTiming();
        SceneObject::Destroy(&LeaderManager::Instance()->gameObject());
        bench::frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateScreenWithCachedLists)->Unit(benchmark::kMillisecond);

// Argument 1: every row changes in every field; 0: the same download again, nothing changes.
void BM_ApplyDownloadOfBothLists(benchmark::State& state) {
    LeaderManager& screen = menuWithScreen();
    const LeaderMap first = download(0), second = download(1);
    screen.DelayLoadRank(first, TypeLeader::MyRank);
    screen.DelayLoadRank(first, TypeLeader::Top);
    bool flip = false;
    for (auto _ : state) {
        const LeaderMap& next = state.range(0) && (flip = !flip) ? second : first;
        screen.DelayLoadRank(next, TypeLeader::MyRank);
        screen.DelayLoadRank(next, TypeLeader::Top);
    }
    RoutineRunner::stopAll(screen);
}
BENCHMARK(BM_ApplyDownloadOfBothLists)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A frame of the screen while both lists glide (the content moves every frame), drawn in software.
void BM_ScrollingScreenFrameDrawn1280x720(benchmark::State& state) {
    LeaderManager& screen = menuWithScreen();
    float position = 1;
    for (auto _ : state) {
        position = position <= 0.01f ? 1 : position - 0.01f;
        for (ScrollRect* scroll : screen.listRankScroll) scroll->setVerticalNormalizedPosition(position);
        bench::frame();
        Display::instance().render(Engine::instance().clearColor);
    }
}
BENCHMARK(BM_ScrollingScreenFrameDrawn1280x720)->Unit(benchmark::kMillisecond);

void BM_PlaySceneFrameDrawn1280x720(benchmark::State& state) {
    bench::dealtTable();
    for (auto _ : state) {
        bench::frame();
        Display::instance().render(Engine::instance().clearColor);
    }
}
BENCHMARK(BM_PlaySceneFrameDrawn1280x720)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
