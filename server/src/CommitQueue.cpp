// The single writer thread: queued writes are committed together in one transaction (group commit).

#include "CommitQueue.h"

#include <algorithm>

#include "Logger.h"

CommitQueue::CommitQueue(Storage& storage, std::size_t maxBatch, std::size_t flushers)
    : storage_(storage), maxBatch_(maxBatch) {
    for (std::size_t i = 0; i < std::max<std::size_t>(flushers, 1); ++i)
        flushers_.emplace_back([this] { flush(); });
    writer_ = std::thread([this] { write(); });
}

CommitQueue::~CommitQueue() {
    stop();
}

void CommitQueue::submit(Work work, Done done) {
    {
        const std::lock_guard lock(mutex_);
        if (!stopping_) {
            queue_.push_back(Item{std::move(work), std::move(done)});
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
    wake_.notify_one();
    if (writer_.joinable()) writer_.join();
    for (auto& flusher : flushers_) {
        if (flusher.joinable()) flusher.join();
    }
}

void CommitQueue::write() {
    for (;;) {
        std::deque<Item> batch;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) break;
            while (!queue_.empty() && batch.size() < maxBatch_) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }
        auto written = commit(std::move(batch));
        {
            const std::lock_guard lock(flowMutex_);
            written.number = ++committed_;
            written_.push_back(std::move(written));
        }
        flushWake_.notify_one();
    }
    {
        const std::lock_guard lock(flowMutex_);
        writerDone_ = true;
    }
    flushWake_.notify_all();
}

CommitQueue::Written CommitQueue::commit(std::deque<Item> batch) {
    Written out{0, std::move(batch), {}, false};
    out.kept.assign(out.items.size(), false);
    try {
        storage_.beginBatch();
        for (std::size_t i = 0; i < out.items.size(); ++i) {
            storage_.beginItem();
            try {
                out.items[i].work(storage_);
                out.kept[i] = true;
            } catch (const std::exception& error) {
                Logger::line(std::string("write failed: ") + error.what());
            }
            storage_.endItem(out.kept[i]);
        }
        storage_.commitBatch();
        out.committed = true;
    } catch (const std::exception& error) {
        // Logged before the rollback, so that a rollback failing as well cannot hide it.
        Logger::line(std::string("commit failed: ") + error.what());
        try {
            storage_.rollbackBatch();
        } catch (const std::exception& rollbackError) {
            Logger::line(std::string("rollback failed: ") + rollbackError.what());
        }
    }
    return out;
}

void CommitQueue::flush() {
    std::unique_lock lock(flowMutex_);
    for (;;) {
        flushWake_.wait(lock, [this] { return writerDone_ || claimed_ < committed_; });
        if (claimed_ == committed_) return;
        const std::uint64_t target = committed_;
        claimed_ = target;
        lock.unlock();
        // Covers every batch up to `target`: all of them were committed before it starts.
        bool flushed = true;
        try {
            storage_.syncCommitted();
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
        for (auto& batch : settled) {
            for (std::size_t i = 0; i < batch.items.size(); ++i) {
                try {
                    batch.items[i].done(!failed && batch.committed && batch.kept[i]);
                } catch (const std::exception& error) {
                    Logger::line(std::string("after commit: ") + error.what());
                }
            }
        }
        lock.lock();
    }
    answering_ = false;
}
