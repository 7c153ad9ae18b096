#include "platform/MainThread.h"

#include <deque>
#include <exception>
#include <mutex>
#include <string>

#include "platform/Log.h"

namespace cascade::MainThread {
namespace {

// The queue and its lock are never destroyed: a worker owned by another static (the web transport)
// may still post an answer while the process runs its exit handlers, after statics made later than
// it are gone.
std::mutex& queueLock() {
    static auto* const lock = new std::mutex;
    return *lock;
}

std::deque<std::function<void()>>& queue() {
    static auto* const actions = new std::deque<std::function<void()>>;
    return *actions;
}

}  // namespace

void post(std::function<void()> action) {
    const std::lock_guard guard(queueLock());
    queue().push_back(std::move(action));
}

int drain() {
    std::deque<std::function<void()>> ready;
    {
        const std::lock_guard guard(queueLock());
        ready.swap(queue());
    }
    for (auto& action : ready) {
        // One failing action (an answer the code did not expect) must not stop the frame or the others.
        try {
            action();
        } catch (const std::exception& e) {
            Log::error(std::string("A main-thread action failed: ") + e.what());
        }
    }
    return static_cast<int>(ready.size());
}

int pending() {
    const std::lock_guard guard(queueLock());
    return static_cast<int>(queue().size());
}

}  // namespace cascade::MainThread
