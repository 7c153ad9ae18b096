/*
 * Runs jobs on a fixed set of threads that take them from one shared queue, oldest first, and call
 * them with the mutex released, so a slow job holds up neither submit() nor the other workers.
 */
#include "HashQueue.h"

HashQueue::HashQueue(unsigned threads, std::size_t limit) : limit_(limit) {
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

HashQueue::~HashQueue() {
    finish();
}

bool HashQueue::submit(Job job) {
    {
        const std::lock_guard lock(mutex_);
        // Only waiting jobs count: one a worker has taken has already left the queue.
        if (finishing_ || queue_.size() >= limit_) return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void HashQueue::finish() {
    {
        const std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) {
        // Not joinable when the destructor follows an earlier finish().
        if (worker.joinable()) worker.join();
    }
}

void HashQueue::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return finishing_ || !queue_.empty(); });
            // Empty here means finishing_ is set; until then queued jobs are still taken.
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        if (job.wanted()) {
            job.run();
        } else {
            job.skip();
        }
    }
}
