/*
 * Registers numbered accounts on a running server and saves a score and name for each, using eight
 * threads with one HTTP client apiece. The threads share a counter that hands out player numbers
 * and another that collects failures. For each player the registration comes first, since its
 * answer carries the token the save needs. scoreOf and nameOf are called from several threads at
 * once, so they must allow that.
 */
#include "BoardFiller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "HttpClient.h"

namespace cascade::test {

std::string fillableServerConfig() {
    return R"({"rate_limits": {"register": {"per_minute": 100000, "burst": 100000},
                               "authenticate": {"per_minute": 100000, "burst": 100000}}})";
}

void fillBoard(unsigned short port, int players, const std::function<int64_t(int)>& scoreOf,
               const std::function<std::string(int)>& nameOf) {
    // Registration hashes the password (tens of milliseconds), so several connections work at once.
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    constexpr int kWorkers = 8;
    std::vector<std::thread> workers;
    workers.reserve(kWorkers);
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&] {
            HttpClient client(port);
            // Each number is taken by exactly one thread. Every thread also takes one number past
            // the end before it stops, so 3 players leave the counter at 11.
            for (int i = next++; i < players; i = next++) {
                const std::string userName = "filler-" + std::to_string(i);
                const nlohmann::json account = {
                    {"displayName", "-"}, {"userName", userName}, {"password", "password-" + userName}};
                const auto registered = client.post("/auth/register", account.dump());
                if (registered.status != 200) {
                    ++failures;
                    continue;
                }
                const std::string token = registered.json().value("authToken", "");
                const nlohmann::json save = {
                    {"eventKey", "SAVE_PLAYER"},
                    {"attributes", {{"XU", std::to_string(scoreOf(i))}, {"NAME", nameOf(i)}}}};
                if (client.post("/event", save.dump(), token).status != 200) ++failures;
            }
        });
    }
    // The threads use local variables by reference, so all must end before the function returns
    // and before failures is read.
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(failures.load(), 0) << "players not filled in";
}

}  // namespace cascade::test
