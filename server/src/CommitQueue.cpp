// The single writer thread: queued writes are committed together in one transaction (group commit).

#include "CommitQueue.h"

#include <algorithm>

#include "Logger.h"

CommitQueue::CommitQueue(Storage& storage, std::size_t maxBatch)
    : storage_(storage),
      maxBatch_(maxBatch),
      answerer_([this] { answer(); }),
      flusher_([this] { flush(); }),
      writer_([this] { write(); }) {}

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
    if (flusher_.joinable()) flusher_.join();
    if (answerer_.joinable()) answerer_.join();
}

void CommitQueue::Handoff::push(Written batch) {
    {
        const std::lock_guard lock(mutex_);
        batches_.push_back(std::move(batch));
    }
    wake_.notify_one();
}

void CommitQueue::Handoff::close() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    wake_.notify_one();
}

bool CommitQueue::Handoff::takeAll(std::deque<Written>& out) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return closed_ || !batches_.empty(); });
    if (batches_.empty()) return false;
    out.swap(batches_);
    return true;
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
        written_.push(commit(std::move(batch)));
    }
    written_.close();
}

CommitQueue::Written CommitQueue::commit(std::deque<Item> batch) {
    Written out{std::move(batch), {}, false};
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
    std::deque<Written> batches;
    while (written_.takeAll(batches)) {
        // One flush for every batch committed since the last one.
        if (std::any_of(batches.begin(), batches.end(),
                        [](const Written& batch) { return batch.committed; })) {
            try {
                storage_.syncCommitted();
            } catch (const std::exception& error) {
                Logger::line(std::string("commit failed: ") + error.what());
                for (auto& batch : batches) batch.committed = false;
            }
        }
        for (auto& batch : batches) durable_.push(std::move(batch));
        batches.clear();
    }
    durable_.close();
}

void CommitQueue::answer() {
    std::deque<Written> batches;
    while (durable_.takeAll(batches)) {
        for (auto& batch : batches) {
            for (std::size_t i = 0; i < batch.items.size(); ++i) {
                try {
                    batch.items[i].done(batch.committed && batch.kept[i]);
                } catch (const std::exception& error) {
                    Logger::line(std::string("after commit: ") + error.what());
                }
            }
        }
        batches.clear();
    }
}
