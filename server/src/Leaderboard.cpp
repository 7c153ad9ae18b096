#include "Leaderboard.h"

#include <algorithm>
#include <mutex>

void Leaderboard::load(Storage& storage) {
    std::vector<RankIndex::Item> items;
    std::int64_t maxSeq = 0;
    storage.forEachScore([&](Storage::Score&& score) {
        maxSeq = std::max(maxSeq, score.reachedSeq);
        items.push_back(RankIndex::Item{score.playerId, score.xu, score.reachedSeq, std::move(score.name),
                                        std::move(score.city), std::move(score.country)});
    });
    std::sort(items.begin(), items.end(), RankIndex::before);
    const std::unique_lock lock(mutex_);
    index_.assignSorted(std::move(items));
    nextSeq_.store(maxSeq + 1);
}

void Leaderboard::put(const Storage::Score& score) {
    const std::unique_lock lock(mutex_);
    index_.upsert(RankIndex::Item{score.playerId, score.xu, score.reachedSeq, score.name, score.city, score.country});
}

std::vector<Leaderboard::Entry> Leaderboard::range(std::uint64_t first, std::size_t count) const {
    std::vector<Entry> entries;
    entries.reserve(count);
    index_.visitRange(first, count,
                      [&](std::uint64_t rank, const RankIndex::Item& item) { entries.push_back(Entry{rank, item}); });
    return entries;
}

std::vector<Leaderboard::Entry> Leaderboard::top(std::size_t count) const {
    const std::shared_lock lock(mutex_);
    return range(1, count);
}

std::optional<std::vector<Leaderboard::Entry>> Leaderboard::aroundMe(std::int64_t userId, std::size_t count) const {
    const std::shared_lock lock(mutex_);
    const auto rank = index_.rankOf(userId);
    if (!rank) return std::nullopt;
    return range(windowStart(*rank, index_.size(), count), count);
}

std::optional<std::uint64_t> Leaderboard::rankOf(std::int64_t userId) const {
    const std::shared_lock lock(mutex_);
    return index_.rankOf(userId);
}

std::size_t Leaderboard::size() const {
    const std::shared_lock lock(mutex_);
    return index_.size();
}

std::uint64_t Leaderboard::windowStart(std::uint64_t rank, std::uint64_t size, std::uint64_t count) {
    if (size <= count) return 1;
    const std::uint64_t above = (count - 1) / 2;
    const std::uint64_t start = rank > above ? rank - above : 1;
    return std::min(start, size - count + 1);
}
