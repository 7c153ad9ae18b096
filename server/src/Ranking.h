#pragma once
// What the API asks of the leaderboard, whichever index holds it (in memory, or shared in Redis).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "RankIndex.h"
#include "Storage.h"

// The leaderboard as the routes see it. Order: higher xu first, then lower seq, then lower user id.
// Reads and record() throw Storage::Unavailable while the index cannot answer (a shared index that
// is away or being rebuilt); the request is then answered 503 UNAVAILABLE. Thread-safe.
class Ranking {
public:
    struct Entry {
        std::uint64_t rank = 0;
        RankIndex::Item item;
    };

    virtual ~Ranking() = default;

    // A fresh sequence number for a score reached now, for a store that does not hand them out.
    virtual std::int64_t nextSeq() = 0;
    // Puts a committed save on the board; the player's rank right after it.
    virtual std::uint64_t record(const Storage::Score& score) = 0;
    // The player's rank right after a recorded save, or nothing when the index could not take it
    // (record() would have thrown Storage::Unavailable).
    using Recorded = std::function<void(std::optional<std::uint64_t> rank)>;
    // As record(), and hands the rank to `done` instead of returning it. A shared index may instead
    // queue the save and call `done` from the next recordQueued(), which puts every save queued
    // meanwhile on the board together (one round trip for all of them).
    // NOLINTNEXTLINE(performance-unnecessary-value-param): taken by value for the overrides that keep it
    virtual void recordThen(const Storage::Score& score, Recorded done) {
        std::optional<std::uint64_t> rank;
        try {
            rank = record(score);
        } catch (const Storage::Unavailable&) {
        }
        done(rank);
    }
    // Puts the saves queued by recordThen() on the board and calls their `done`s, on this thread.
    virtual void recordQueued() {}
    virtual std::vector<Entry> top(std::size_t count) const = 0;
    // The block of `count` ranks that holds the player (ranks count*b+1 to count*b+count, fewer at
    // the end of the board); nothing when the player is not on the board.
    virtual std::optional<std::vector<Entry>> aroundMe(std::int64_t userId, std::size_t count) const = 0;
};
