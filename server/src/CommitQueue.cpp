// The single writer thread: queued writes are committed together in one transaction (group commit).

#include "CommitQueue.h"

#include <algorithm>

#include "Logger.h"

CommitQueue::CommitQueue(Storage& storage, std::size_t maxBatch, std::size_t flushers)
    : storage_(storage), maxBatch_(maxBatch), flushersRunning_(std::max<std::size_t>(flushers, 1)) {
    answerer_ = std::thread([this] { answer(); });
    for (std::size_t i = 0; i < flushersRunning_; ++i) flushers_.emplace_back([this] { flush(); });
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
    if (answerer_.joinable()) answerer_.join();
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
    answerWake_.notify_one();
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
    for (;;) {
        std::uint64_t target = 0;
        {
            std::unique_lock lock(flowMutex_);
            flushWake_.wait(lock, [this] { return writerDone_ || claimed_ < committed_; });
            if (claimed_ == committed_) {
                --flushersRunning_;
                break;
            }
            target = committed_;
            claimed_ = target;
        }
        // Covers every batch up to `target`: all of them were committed before it starts.
        bool flushed = true;
        try {
            storage_.syncCommitted();
        } catch (const std::exception& error) {
            Logger::line(std::string("commit failed: ") + error.what());
            flushed = false;
        }
        {
            const std::lock_guard lock(flowMutex_);
            if (flushed) {
                durable_ = std::max(durable_, target);
            } else {
                flushFailed_ = true;
            }
        }
        answerWake_.notify_one();
    }
    answerWake_.notify_one();
}

void CommitQueue::answer() {
    for (;;) {
        std::deque<Written> settled;
        bool failed = false;
        {
            std::unique_lock lock(flowMutex_);
            const auto ready = [this] {
                return !written_.empty() && (flushFailed_ || written_.front().number <= durable_);
            };
            answerWake_.wait(lock, [&] { return ready() || (writerDone_ && flushersRunning_ == 0); });
            if (!ready()) return;
            failed = flushFailed_;
            while (!written_.empty() && (failed || written_.front().number <= durable_)) {
                settled.push_back(std::move(written_.front()));
                written_.pop_front();
            }
        }
        for (auto& batch : settled) {
            for (std::size_t i = 0; i < batch.items.size(); ++i) {
                try {
                    batch.items[i].done(!failed && batch.committed && batch.kept[i]);
                } catch (const std::exception& error) {
                    Logger::line(std::string("after commit: ") + error.what());
                }
            }
        }
    }
}
