// The single writer thread: queued writes are committed together in one transaction (group commit).

#include "CommitQueue.h"

#include <vector>

#include "Logger.h"

CommitQueue::CommitQueue(Storage& storage, std::size_t maxBatch)
    : storage_(storage), maxBatch_(maxBatch), thread_([this] { run(); }) {}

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
    if (thread_.joinable()) thread_.join();
}

void CommitQueue::run() {
    for (;;) {
        std::deque<Item> batch;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            while (!queue_.empty() && batch.size() < maxBatch_) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }
        commit(batch);
    }
}

void CommitQueue::commit(std::deque<Item>& batch) {
    std::vector<bool> kept(batch.size(), false);
    bool committed = false;
    try {
        storage_.beginBatch();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            storage_.beginItem();
            try {
                batch[i].work(storage_);
                kept[i] = true;
            } catch (const std::exception& error) {
                Logger::line(std::string("write failed: ") + error.what());
            }
            storage_.endItem(kept[i]);
        }
        storage_.commitBatch();
        committed = true;
    } catch (const std::exception& error) {
        // Logged before the rollback, so that a rollback failing as well cannot hide it.
        Logger::line(std::string("commit failed: ") + error.what());
        try {
            storage_.rollbackBatch();
        } catch (const std::exception& rollbackError) {
            Logger::line(std::string("rollback failed: ") + rollbackError.what());
        }
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
        try {
            batch[i].done(committed && kept[i]);
        } catch (const std::exception& error) {
            Logger::line(std::string("after commit: ") + error.what());
        }
    }
}
