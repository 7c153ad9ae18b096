// The single writer thread: queued writes are committed together in one transaction (group commit).

#include "CommitQueue.h"

#include <vector>

#include "Logger.h"

CommitQueue::CommitQueue(Storage& storage, std::size_t maxBatch)
    : CommitQueue(std::vector{&storage}, maxBatch) {}

CommitQueue::CommitQueue(const std::vector<Storage*>& writers, std::size_t maxBatch) : maxBatch_(maxBatch) {
    threads_.reserve(writers.size());
    for (Storage* storage : writers) threads_.emplace_back([this, storage] { run(*storage); });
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
    wake_.notify_all();
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

void CommitQueue::run(Storage& storage) {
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
        commit(storage, batch);
    }
}

void CommitQueue::commit(Storage& storage, std::deque<Item>& batch) {
    std::vector<bool> kept(batch.size(), false);
    bool committed = false;
    try {
        storage.beginBatch();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            storage.beginItem();
            try {
                batch[i].work(storage);
                kept[i] = true;
            } catch (const std::exception& error) {
                Logger::line(std::string("write failed: ") + error.what());
            }
            storage.endItem(kept[i]);
        }
        storage.commitBatch();
        committed = true;
    } catch (const std::exception& error) {
        // Logged before the rollback, so that a rollback failing as well cannot hide it.
        Logger::line(std::string("commit failed: ") + error.what());
        try {
            storage.rollbackBatch();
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
