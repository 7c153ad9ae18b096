/*
 * Threads take task numbers from one shared atomic counter, so each task is started by exactly one
 * of them, and the caller works alongside the pool.
 */
#include "JobRunner.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace cascade::assetgen {

bool JobRunner::runAll(const std::vector<std::function<bool()>>& tasks, unsigned threads) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ok{true};
    auto worker = [&] {
        for (std::size_t i = next++; i < tasks.size(); i = next++)
            if (!tasks[i]()) ok = false;
    };
    std::vector<std::thread> pool;
    // Zero threads or an empty list still gives a count of one.
    const unsigned count =
        std::clamp(threads, 1u, static_cast<unsigned>(std::max<std::size_t>(tasks.size(), 1)));
    for (unsigned t = 1; t < count; ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    return ok;
}

}  // namespace cascade::assetgen
