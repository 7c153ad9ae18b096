// The writer threads: queued writes are committed together in one transaction (group commit).

#include "CommitQueue.h"

#include <algorithm>
#include <chrono>

#include "Logger.h"

namespace {

// How long a writer or flusher that has just finished its work watches for the next before it
// sleeps on its condition variable. Under a steady stream of saves the next submission or commit
// nearly always comes within it, and a thread that is still running takes it at once, where a
// sleeping one is woken through the kernel and waits for a processor. It yields while it watches,
// so that on a busy machine a network thread waiting for the processor runs first.
constexpr std::chrono::microseconds watchBeforeSleep{50};

// Returns as soon as `ready()` holds or watchBeforeSleep has passed.
template <class Ready>
void watchFor(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + watchBeforeSleep;
    while (!ready() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

}  // namespace

CommitQueue::CommitQueue(Storage& storage, std::size_t maxBatch, std::size_t flushers)
    : CommitQueue(std::vector{&storage}, maxBatch, flushers) {}

CommitQueue::CommitQueue(const std::vector<Storage*>& writers, std::size_t maxBatch, std::size_t flushers,
                         std::function<void()> afterAnswers)
    : storages_(writers),
      maxBatch_(maxBatch),
      afterAnswers_(std::move(afterAnswers)),
      answeredByWriters_(std::all_of(writers.begin(), writers.end(),
                                     [](const Storage* storage) { return storage->durableOnCommit(); })) {
    if (!answeredByWriters_) {
        for (std::size_t i = 0; i < std::max<std::size_t>(flushers, 1); ++i)
            flushers_.emplace_back([this] { flush(); });
    }
    writers_.reserve(storages_.size());
    for (Storage* storage : storages_) writers_.emplace_back([this, storage] { write(*storage); });
}

CommitQueue::~CommitQueue() {
    stop();
}

void CommitQueue::submit(Work work, Done done) {
    {
        const std::lock_guard lock(mutex_);
        if (!stopping_) {
            queue_.push_back(Item{std::move(work), std::move(done)});
            queued_.fetch_add(1, std::memory_order_release);
            wake_.notify_one();
            return;
        }
    }
    done(false);
}

void CommitQueue::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& writer : writers_) {
        if (writer.joinable()) writer.join();
    }
    for (auto& flusher : flushers_) {
        if (flusher.joinable()) flusher.join();
    }
}

void CommitQueue::write(Storage& storage) {
    for (;;) {
        std::deque<Item> batch;
        watchFor([this] { return queued_.load(std::memory_order_acquire) != 0; });
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) break;
            while (!queue_.empty() && batch.size() < maxBatch_) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
            queued_.fetch_sub(batch.size(), std::memory_order_relaxed);
        }
        auto written = commit(storage, std::move(batch));
        if (answeredByWriters_) {
            answer(written, true);
            if (afterAnswers_) afterAnswers_();
            continue;
        }
        {
            const std::lock_guard lock(flowMutex_);
            written.number = ++committed_;
            lastCommitted_.store(committed_, std::memory_order_release);
            written_.push_back(std::move(written));
        }
        flushWake_.notify_one();
    }
    {
        const std::lock_guard lock(flowMutex_);
        ++writersDone_;
    }
    flushWake_.notify_all();
}

CommitQueue::Written CommitQueue::commit(Storage& storage, std::deque<Item> batch) {
    Written out{0, std::move(batch), {}, false};
    // Pipelined first; a storage that finds a held-back write failed has rolled the batch back,
    // and it is written once more, each write on its own.
    for (const bool pipelined : {true, false}) {
        out.kept.assign(out.items.size(), false);
        try {
            storage.pipelineWrites(pipelined);
            storage.beginBatch();
            for (std::size_t i = 0; i < out.items.size(); ++i) {
                storage.beginItem();
                try {
                    out.items[i].work(storage);
                    out.kept[i] = true;
                } catch (const std::exception& error) {
                    Logger::line(std::string("write failed: ") + error.what());
                }
                storage.endItem(out.kept[i]);
            }
            storage.commitBatch();
            out.committed = true;
            return out;
        } catch (const Storage::RedoOneByOne& error) {
            Logger::line(std::string(error.what()) + "; writing the batch again one write at a time");
        } catch (const std::exception& error) {
            // Logged before the rollback, so that a rollback failing as well cannot hide it.
            Logger::line(std::string("commit failed: ") + error.what());
            try {
                storage.rollbackBatch();
            } catch (const std::exception& rollbackError) {
                Logger::line(std::string("rollback failed: ") + rollbackError.what());
            }
            return out;
        }
    }
    return out;
}

void CommitQueue::flush() {
    std::unique_lock lock(flowMutex_);
    for (;;) {
        if (claimed_ == committed_ && writersDone_ < storages_.size()) {
            const std::uint64_t seen = claimed_;
            lock.unlock();
            watchFor([this, seen] { return lastCommitted_.load(std::memory_order_acquire) != seen; });
            lock.lock();
        }
        flushWake_.wait(lock, [this] { return writersDone_ == storages_.size() || claimed_ < committed_; });
        if (claimed_ == committed_) return;
        const std::uint64_t target = committed_;
        claimed_ = target;
        lock.unlock();
        // Covers every batch up to `target`: all of them were committed before it starts.
        bool flushed = true;
        try {
            for (Storage* storage : storages_) storage->syncCommitted();
        } catch (const std::exception& error) {
            Logger::line(std::string("commit failed: ") + error.what());
            flushed = false;
        }
        lock.lock();
        if (flushed) {
            durable_ = std::max(durable_, target);
        } else {
            flushFailed_ = true;
        }
        answerSettled(lock);
    }
}

void CommitQueue::answerSettled(std::unique_lock<std::mutex>& lock) {
    if (answering_) return;
    answering_ = true;
    for (;;) {
        const bool failed = flushFailed_;
        std::deque<Written> settled;
        while (!written_.empty() && (failed || written_.front().number <= durable_)) {
            settled.push_back(std::move(written_.front()));
            written_.pop_front();
        }
        if (settled.empty()) break;
        lock.unlock();
        for (auto& batch : settled) answer(batch, !failed);
        if (afterAnswers_) afterAnswers_();
        lock.lock();
    }
    answering_ = false;
}

void CommitQueue::answer(Written& batch, bool durable) {
    for (std::size_t i = 0; i < batch.items.size(); ++i) {
        try {
            batch.items[i].done(durable && batch.committed && batch.kept[i]);
        } catch (const std::exception& error) {
            Logger::line(std::string("after commit: ") + error.what());
        }
    }
}
