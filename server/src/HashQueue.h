#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The password-hashing workers and the bounded queue in front of them. A hash takes tens of
// milliseconds, so a burst of sign-ins must neither grow memory without limit nor make later
// sign-ins wait for minutes: when the queue is full, submit() refuses at once. A job whose client
// has gone by the time a worker reaches it is skipped instead of hashed.
class HashQueue {
public:
    struct Job {
        std::function<bool()> wanted;  // false once nobody waits for the answer
        std::function<void()> run;
        std::function<void()> skip;  // called instead of run when no longer wanted
    };

    HashQueue(unsigned threads, std::size_t limit);
    HashQueue(const HashQueue&) = delete;
    HashQueue& operator=(const HashQueue&) = delete;
    ~HashQueue();

    // False (and the job dropped) when `limit` jobs already wait.
    bool submit(Job job);
    // Runs or skips every job still queued, then ends the workers. Later submissions are refused.
    void finish();

private:
    void work();

    std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool finishing_ = false;
    std::vector<std::thread> workers_;
};
