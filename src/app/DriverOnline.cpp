// The driver's view of the online client: "backend" in every state answer, and "wait_online", which runs
// frames until no web or backend request is on its way and no downloaded picture is still being decoded and
// written (answers come in real time, not game time).
#include <chrono>
#include <thread>

#include "app/Driver.h"
#include "online/BackendManager.h"
#include "platform/BackendClient.h"
#include "platform/BackgroundWork.h"
#include "platform/HttpTransport.h"
#include "platform/MainThread.h"

namespace cascade {
namespace {

using Json = Driver::Json;

}  // namespace

bool onlineWorkPending() {
    return Http::transport().inFlight() > 0 || BackendClient::instance().requestsInFlight() > 0 ||
           BackgroundWork::pending() > 0 || MainThread::pending() > 0;
}

void registerOnlineCommands(Driver& driver) {
    driver.addCommand("wait_online", [&driver](const Json& c) {
        const double seconds =
            c.contains("seconds") && c["seconds"].is_number() ? c["seconds"].get<double>() : 10;
        if (seconds < 0 || seconds > 120) return Driver::fail("\"seconds\" must be a number from 0 to 120");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        bool busy = onlineWorkPending();
        while (busy && std::chrono::steady_clock::now() < deadline) {
            driver.frame(1.f / 60.f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            busy = onlineWorkPending();
        }
        // One more frame runs what the last answers handed over (rolling log lines, routines).
        driver.frame(1.f / 60.f);
        Json answer = Driver::ok();
        answer["idle"] = !busy;
        return answer;
    });
    driver.addStateFields([](Json& s) {
        const BackendClient& client = BackendClient::instance();
        Json log = Json::array();
        if (const BackendManager* manager = BackendManager::Instance())
            for (const std::string& line : manager->myLogQueue) log.push_back(line);
        s["backend"] = {{"url", client.baseUrl()},
                        {"available", client.available()},
                        {"signedIn", client.authenticated()},
                        {"signingIn", client.authenticating()},
                        {"myId", BackendManager::GetMyBackendId()},
                        {"requestsInFlight", client.requestsInFlight()},
                        {"webRequestsInFlight", Http::transport().inFlight()},
                        {"log", log}};
    });
}

}  // namespace cascade
