#pragma once
// The single writer thread: queued writes are committed together in one transaction (group commit).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "Storage.h"

// The single writer: runs submitted writes on its own thread and commits whatever has queued up
// in one transaction (group commit), so that many concurrent writes share one fsync. A write's
// `done` runs on the writer thread once its batch is durable (true) or has failed (false), in
// submission order.
class CommitQueue {
public:
    using Work = std::function<void(Storage&)>;
    using Done = std::function<void(bool committed)>;

    explicit CommitQueue(Storage& storage, std::size_t maxBatch = 512);
    CommitQueue(const CommitQueue&) = delete;
    CommitQueue& operator=(const CommitQueue&) = delete;
    ~CommitQueue();

    void submit(Work work, Done done);
    // Commits what is queued, then ends the writer thread. Later submissions fail at once.
    void stop();

private:
    struct Item {
        Work work;
        Done done;
    };
    void run();
    void commit(std::deque<Item>& batch);

    Storage& storage_;
    std::size_t maxBatch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    bool stopping_ = false;
    std::thread thread_;
};
