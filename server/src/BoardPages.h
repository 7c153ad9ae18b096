#pragma once
// The serialized answers of leaderboard pages, kept until the board changes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "Leaderboard.h"

// The JSON bodies of leaderboard pages (a run of `count` ranks from `first`), each valid for one
// version of the board. Top 100 is the same answer for every player, and around-me the same for
// every player of one block, until a save changes the board: between saves they are built once
// and then copied out. Every page held belongs to the newest version seen; a page of an older
// version is never answered. Pages are kept only for a board of this process's own: a board shared
// with other processes (in Redis) changes without this process seeing it, so each page is built
// afresh from it. Thread-safe.
class BoardPages {
public:
    using Body = std::shared_ptr<const std::string>;
    // Builds a page's body from its entries (the first of them at rank `first`).
    using Build = std::function<std::string(const std::vector<Ranking::Entry>&)>;

    // Pages kept at once (of about 11 KB each for 100 ranks); beyond it, new pages are not kept.
    static constexpr std::size_t capacity = 512;

    explicit BoardPages(const Ranking& board)
        : board_(board), own_(dynamic_cast<const Leaderboard*>(&board)) {}

    // The body of the top `count` ranks.
    Body top(std::size_t count, const Build& build);
    // The body of the block of `count` ranks that holds the player; nothing when the player is
    // not on the board.
    std::optional<Body> aroundMe(std::int64_t userId, std::size_t count, const Build& build);

private:
    using Key = std::pair<std::uint64_t, std::size_t>;  // first rank, count

    Body find(const Key& key, std::uint64_t version);
    // Keeps `body` when the board was at `version` both before and after its entries were read.
    void keep(const Key& key, std::uint64_t version, const Body& body);

    const Ranking& board_;
    const Leaderboard* own_;  // the same board when it is this process's own, else null
    std::mutex mutex_;
    std::uint64_t version_ = 0;
    std::map<Key, Body> pages_;
};
