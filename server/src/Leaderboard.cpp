// The in-memory leaderboard, rebuilt from storage at start and updated on every committed score.

#include "Leaderboard.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>

#include "Logger.h"

// Keeps the ranking in one index behind a shared mutex: load and record change it under the
// exclusive lock and then raise version_, while the readers share the lock. Loading splits storage
// into shares, sorts one run per thread without holding the lock, and takes it only to merge the
// runs and set the next sequence number. Both page readers go through range, which relies on its
// caller's lock.
void Leaderboard::load(Storage& storage, std::size_t threads) {
    // Each thread reads, allocates and sorts the entries of one share; only the final merge is serial.
    threads = std::max<std::size_t>(threads, 1);
    std::vector<RankIndex::Run> runs(threads);
    std::vector<std::int64_t> maxSeq(threads, 0);
    // An exception leaving a thread's function would end the process, so each worker parks its own
    // here, to be rethrown on the calling thread.
    std::vector<std::exception_ptr> failures(threads);
    std::vector<std::thread> workers;
    for (std::size_t part = 0; part < threads; ++part) {
        workers.emplace_back([&, part] {
            try {
                RankIndex::Run run(part + 1);
                storage.forEachScore(part, threads, [&](Storage::Score&& score) {
                    maxSeq[part] = std::max(maxSeq[part], score.reachedSeq);
                    run.add(RankIndex::Item{score.playerId, score.xu, score.reachedSeq, std::move(score.name),
                                            std::move(score.city), std::move(score.country)});
                });
                run.sort();
                runs[part] = std::move(run);
            } catch (...) {
                failures[part] = std::current_exception();
            }
        });
    }
    // Every worker must be joined before anything is rethrown: they write to these local vectors,
    // and destroying a joinable thread calls std::terminate.
    for (auto& worker : workers) worker.join();
    for (const auto& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
    const std::unique_lock lock(mutex_);
    index_.assignRuns(std::move(runs));
    // With 41 as the highest stored sequence number the next is 42; with no scores it is 1. maxSeq
    // is never empty, as threads is at least 1.
    nextSeq_.store(*std::max_element(maxSeq.begin(), maxSeq.end()) + 1);
    version_.fetch_add(1, std::memory_order_release);
}

std::uint64_t Leaderboard::record(const Storage::Score& score) {
    const std::unique_lock lock(mutex_);
    try {
        index_.upsert(RankIndex::Item{score.playerId, score.xu, score.reachedSeq, score.name, score.city,
                                      score.country});
    } catch (const RankIndex::Full& error) {
        // The save is stored; the board cannot show it until it has room again.
        Logger::line(std::string("leaderboard: ") + error.what());
        throw Storage::Unavailable(error.what());
    }
    version_.fetch_add(1, std::memory_order_release);
    return index_.rankOf(score.playerId).value_or(0);
}

// Takes no lock, as locking a shared_mutex twice on one thread is undefined: call it with mutex_
// held.
std::vector<Leaderboard::Entry> Leaderboard::range(std::uint64_t first, std::size_t count) const {
    std::vector<Entry> entries;
    entries.reserve(count);
    index_.visitRange(first, count, [&](std::uint64_t rank, RankIndex::Item&& item) {
        entries.push_back(Entry{rank, std::move(item)});
    });
    return entries;
}

std::vector<Leaderboard::Entry> Leaderboard::top(std::size_t count) const {
    const std::shared_lock lock(mutex_);
    return range(1, count);
}

std::optional<std::vector<Leaderboard::Entry>> Leaderboard::aroundMe(std::int64_t userId,
                                                                     std::size_t count) const {
    const std::shared_lock lock(mutex_);
    const auto rank = index_.rankOf(userId);
    if (!rank) return std::nullopt;
    return range(blockStart(*rank, count), count);
}

std::optional<std::uint64_t> Leaderboard::rankOf(std::int64_t userId) const {
    const std::shared_lock lock(mutex_);
    return index_.rankOf(userId);
}

std::size_t Leaderboard::size() const {
    const std::shared_lock lock(mutex_);
    return index_.size();
}

std::size_t Leaderboard::memoryBytes() const {
    const std::shared_lock lock(mutex_);
    return index_.memoryBytes();
}

// Integer division drops the place within the block: for blocks of 10, rank 25 gives 24 / 10 * 10
// + 1 = 21 and rank 20 gives 11. Rank 0 would wrap around.
std::uint64_t Leaderboard::blockStart(std::uint64_t rank, std::uint64_t count) {
    if (count == 0) return 1;
    return (rank - 1) / count * count + 1;
}
