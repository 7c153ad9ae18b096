#pragma once
// The single writer thread: queued writes are committed together in one transaction (group commit).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Storage.h"

// The writer: runs submitted writes on its own thread and commits whatever has queued up in one
// transaction (group commit), so that many concurrent writes share one fsync. A write's `done`
// runs on the writer thread once its batch is durable (true) or has failed (false), in
// submission order.
//
// A store shared by several servers takes several writers, each with a connection of its own
// (a Storage each): every idle writer takes the next batch from the one queue, so batches commit
// side by side, and `done` keeps submission order only within a batch.
class CommitQueue {
public:
    using Work = std::function<void(Storage&)>;
    using Done = std::function<void(bool committed)>;

    explicit CommitQueue(Storage& storage, std::size_t maxBatch = 512);
    CommitQueue(const std::vector<Storage*>& writers, std::size_t maxBatch);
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
    void run(Storage& storage);
    static void commit(Storage& storage, std::deque<Item>& batch);

    std::size_t maxBatch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
