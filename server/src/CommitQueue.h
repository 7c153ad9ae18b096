#pragma once
// The single writer thread: queued writes are committed together in one transaction (group commit).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Storage.h"

// The single writer: runs submitted writes on its own thread and commits whatever has queued up
// in one transaction (group commit). Two more threads follow it, so that the writer already runs
// the next batch while the last ones are flushed and answered: the flusher makes every batch
// committed since its last flush durable with one flush (Storage::syncCommitted), and the
// answerer runs their `done`s while the next flush is under way. A write's `done` runs once its
// batch is durable (true) or has failed (false), in submission order.
class CommitQueue {
public:
    using Work = std::function<void(Storage&)>;
    using Done = std::function<void(bool committed)>;

    explicit CommitQueue(Storage& storage, std::size_t maxBatch = 512);
    CommitQueue(const CommitQueue&) = delete;
    CommitQueue& operator=(const CommitQueue&) = delete;
    ~CommitQueue();

    void submit(Work work, Done done);
    // Commits what is queued, makes it durable and answers it, then ends the threads. Later
    // submissions fail at once.
    void stop();

private:
    struct Item {
        Work work;
        Done done;
    };
    // A batch the writer has finished with: committed (durable once flushed) or failed.
    struct Written {
        std::deque<Item> items;
        std::vector<bool> kept;
        bool committed = false;
    };
    // Hands batches from one thread to the next, in order.
    class Handoff {
    public:
        void push(Written batch);
        // No more batches will come.
        void close();
        // Waits for batches and takes all that wait; false once closed and empty.
        bool takeAll(std::deque<Written>& out);

    private:
        std::mutex mutex_;
        std::condition_variable wake_;
        std::deque<Written> batches_;
        bool closed_ = false;
    };

    void write();
    Written commit(std::deque<Item> batch);
    void flush();
    void answer();

    Storage& storage_;
    std::size_t maxBatch_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    bool stopping_ = false;

    Handoff written_;  // committed, to be flushed
    Handoff durable_;  // flushed (or failed), to be answered

    std::thread answerer_;
    std::thread flusher_;
    std::thread writer_;
};
