#pragma once
// The writer threads: queued writes are committed together in one transaction (group commit).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Storage.h"

// The writer: runs submitted writes on its own thread and commits whatever has queued up in one
// transaction (group commit). More threads follow it, so that the writer already runs the next
// batch while the last ones are flushed and answered:
// - flushers make the batches durable (Storage::syncCommitted): a flush covers every batch
//   committed before it started. A batch committed while one flush runs does not wait for it:
//   another flusher starts a flush for it at once, as a disk takes overlapping flushes about as
//   fast as one.
// - once a flush covering a batch has returned, the flusher that sees it first runs the `done`s
//   of the batches now durable (one flusher at a time, so that they stay in order; the other may
//   flush meanwhile). No thread of its own answers: a hand-over to one more thread costs a wait
//   for a processor on a busy machine.
// A write's `done` runs once its batch is durable (true) or has failed (false), in commit order.
// Once a flush has failed, every write not yet answered is answered false. A storage whose commit
// is durable by itself (Storage::durableOnCommit) takes no flushers: its writer answers its own
// batch as soon as it is committed, a hand-over fewer.
// Whichever thread ran a group of `done`s then calls `afterAnswers` (when given), for work the
// `done`s started that is best finished together (the saves of a shared board put there in one
// round trip).
// A writer or flusher with nothing to do watches for new work for a moment before it sleeps, so
// that under load the hand-overs between these threads need no wake-up (CommitQueue.cpp).
//
// A store shared by several servers takes several writers, each with a connection of its own (a
// Storage each): every idle writer takes the next batch from the one queue, so batches commit side
// by side, and `done`s keep submission order only within a batch.
class CommitQueue {
public:
    using Work = std::function<void(Storage&)>;
    using Done = std::function<void(bool committed)>;

    explicit CommitQueue(Storage& storage, std::size_t maxBatch = 512, std::size_t flushers = 2);
    CommitQueue(const std::vector<Storage*>& writers, std::size_t maxBatch, std::size_t flushers = 2,
                std::function<void()> afterAnswers = {});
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
        std::uint64_t number = 0;  // 1, 2, ... in commit order
        std::deque<Item> items;
        std::vector<bool> kept;
        bool committed = false;
    };

    void write(Storage& storage);
    static Written commit(Storage& storage, std::deque<Item> batch);
    void flush();
    // Runs the `done`s of every batch that is durable (or failed), unless another flusher is
    // doing so already; called with flowMutex_ held by `lock`.
    void answerSettled(std::unique_lock<std::mutex>& lock);
    // Runs the batch's `done`s; `durable` false answers every write false.
    static void answer(Written& batch, bool durable);

    std::vector<Storage*> storages_;
    std::size_t maxBatch_;
    std::function<void()> afterAnswers_;
    // Every storage's commit is durable by itself: the writers answer, and there are no flushers.
    bool answeredByWriters_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    std::atomic<std::size_t> queued_{0};  // queue_.size(), for a writer watching without the lock
    bool stopping_ = false;

    // From the writers on, guarded by flowMutex_.
    std::mutex flowMutex_;
    std::condition_variable flushWake_;
    std::deque<Written> written_;                  // not answered yet, in commit order
    std::uint64_t committed_ = 0;                  // the number of the last batch committed
    std::atomic<std::uint64_t> lastCommitted_{0};  // committed_, for a flusher watching without the lock
    std::uint64_t claimed_ = 0;                    // the last batch a flush was started for
    std::uint64_t durable_ = 0;                    // every batch up to this one is durable
    bool flushFailed_ = false;
    std::size_t writersDone_ = 0;
    bool answering_ = false;  // a flusher is running `done`s

    std::vector<std::thread> flushers_;
    std::vector<std::thread> writers_;
};
