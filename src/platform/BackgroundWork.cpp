#include "platform/BackgroundWork.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/MainThread.h"

namespace cascade::BackgroundWork {
namespace {

// Jobs handed over whose follow-up has not been posted to the main thread yet.
std::atomic<int> unfinished{0};

class Worker {
public:
    Worker() : thread_([this] { work(); }) {}
    ~Worker() {
        {
            const std::lock_guard guard(lock_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void add(std::function<void()> job, std::function<void()> then) {
        {
            const std::lock_guard guard(lock_);
            jobs_.emplace_back(std::move(job), std::move(then));
        }
        wake_.notify_one();
    }

private:
    void work() {
        for (;;) {
            std::pair<std::function<void()>, std::function<void()>> next;
            {
                std::unique_lock wait(lock_);
                wake_.wait(wait, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_) {
                    // SDL keeps its error text per thread; threads it did not start must free it themselves.
                    SDL_TLSCleanup();
                    return;
                }
                next = std::move(jobs_.front());
                jobs_.pop_front();
            }
            next.first();
            if (next.second) MainThread::post(std::move(next.second));
            --unfinished;
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::pair<std::function<void()>, std::function<void()>>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace

void run(std::function<void()> job, std::function<void()> then) {
    ++unfinished;
#ifdef __EMSCRIPTEN__
    // The browser build has no threads: the job runs on the main thread at the next frame's turn for
    // handed-over work, its follow-up right after it, so the frame that hands it over is not held up.
    MainThread::post([job = std::move(job), then = std::move(then)] {
        job();
        --unfinished;
        if (then) then();
    });
#else
    static Worker worker;
    worker.add(std::move(job), std::move(then));
#endif
}

int pending() {
    return unfinished.load();
}

}  // namespace cascade::BackgroundWork
