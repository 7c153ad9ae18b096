/*
 * Runs scenes frame by frame against a server and keeps what the device log says along the way. A
 * test points the static addresses at its server with useServer and loads a scene. It then waits
 * in runUntil, which turns frames and moves log lines into deviceLog_. The log queries collect the
 * lines still waiting before they search, so a line is found whichever of them took it.
 */
#include "OnlineFixture.h"

#include <algorithm>
#include <thread>

#include "online/BackendManager.h"
#include "online/LocationFromIP.h"
#include "platform/BackendClient.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "platform/Settings.h"

namespace cascade::test {

void OnlineFixture::SetUp() {
    TableFixture::SetUp();
    // A static member outlives the test, so an id from an earlier one in the same process would
    // still be here.
    BackendManager::myId.clear();
    Log::openFile(dir_);
}

void OnlineFixture::TearDown() {
    SceneManager::shutdown();
    BackendClient::instance().reset();
    Log::closeFile();
    // These addresses are static too: without this, the next test would start with the address of
    // a server that is gone.
    LocationFromIP::url = "http://127.0.0.1:9/location";
    LocationFromIP::FlagLink = "http://127.0.0.1:9/flags/";
    TableFixture::TearDown();
}

void OnlineFixture::useServer(const std::string& baseUrl) {
    BackendClient::instance().configure(baseUrl);
    LocationFromIP::url = baseUrl + "/location";
    LocationFromIP::FlagLink = baseUrl + "/flags/";
}

// The condition is tested after a frame, so one frame runs even if it already holds, and before
// the deadline, so success in the last frame counts.
bool OnlineFixture::runUntil(const std::function<bool()>& done, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        const auto start = Clock::now();
        frame();
        longestFrame_ = std::max<std::chrono::duration<double>>(longestFrame_, Clock::now() - start);
        ++frames_;
        for (auto& line : Log::takeRecent()) deviceLog_.push_back(std::move(line));
        if (done()) return true;
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void OnlineFixture::runFor(double seconds) {
    // A condition that never holds makes runUntil go on to its deadline, with frames and log lines
    // recorded as usual.
    runUntil([] { return false; }, seconds);
}

void OnlineFixture::openMenu() {
    // A failed ASSERT leaves this helper only; the calling test goes on with the failure recorded.
    ASSERT_TRUE(SceneManager::loadImmediately("Menu"));
    frame();
}

std::vector<std::string> OnlineFixture::rollingLog() {
    BackendManager* manager = BackendManager::Instance();
    if (!manager) return {};
    return {manager->myLogQueue.begin(), manager->myLogQueue.end()};
}

bool OnlineFixture::rollingLogHas(const std::string& line) {
    const auto log = rollingLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

int OnlineFixture::rollingLogCount(const std::string& prefix) {
    const auto log = rollingLog();
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

bool OnlineFixture::logged(const std::string& line) {
    for (auto& l : Log::takeRecent()) deviceLog_.push_back(std::move(l));
    return std::find(deviceLog_.begin(), deviceLog_.end(), line) != deviceLog_.end();
}

bool OnlineFixture::loggedPrefix(const std::string& prefix) {
    for (auto& l : Log::takeRecent()) deviceLog_.push_back(std::move(l));
    return std::any_of(deviceLog_.begin(), deviceLog_.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

std::string OnlineFixture::setting(const std::string& key) {
    return Settings::instance().getString(key);
}

}  // namespace cascade::test
