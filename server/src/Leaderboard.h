#pragma once
// The in-memory leaderboard, rebuilt from storage at start and updated on every committed score.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "RankIndex.h"
#include "Ranking.h"
#include "Storage.h"

// The in-memory leaderboard: a RankIndex rebuilt from storage at start and kept in step with
// every committed SAVE_PLAYER. Storage stays the source of truth. Thread-safe.
class Leaderboard : public Ranking {
public:
    using Entry = Ranking::Entry;

    // Rebuilds the index from every ranked player in storage, reading with `threads` threads.
    void load(Storage& storage, std::size_t threads);

    // A fresh sequence number for a score reached now; larger than every one handed out before.
    std::int64_t nextSeq() override { return nextSeq_.fetch_add(1); }
    std::uint64_t record(const Storage::Score& score) override;

    std::vector<Entry> top(std::size_t count) const override;
    std::optional<std::vector<Entry>> aroundMe(std::int64_t userId, std::size_t count) const override;
    std::optional<std::uint64_t> rankOf(std::int64_t userId) const;
    std::size_t size() const;
    // What the index takes in memory (RankIndex::memoryBytes()).
    std::size_t memoryBytes() const;
    // Rises with every change of the board (each put and load): a page read between two equal
    // readings of it is that version's page.
    std::uint64_t version() const { return version_.load(std::memory_order_acquire); }

    // First rank of the around-me block of `count` ranks for a player at `rank` (from 1).
    static std::uint64_t blockStart(std::uint64_t rank, std::uint64_t count);

private:
    std::vector<Entry> range(std::uint64_t first, std::size_t count) const;

    mutable std::shared_mutex mutex_;
    RankIndex index_;
    std::atomic<std::int64_t> nextSeq_{1};
    // Changed only with mutex_ held exclusively, after the index.
    std::atomic<std::uint64_t> version_{0};
};
