#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// An order-statistic index of the leaderboard: a skiplist whose links carry spans (how many
// entries each link jumps over), so that the rank of a player and the entry at a rank are both
// found in logarithmic time. Order: higher xu first, then lower seq, then lower userId.
// Not thread-safe; Leaderboard guards it.
class RankIndex {
public:
    struct Item {
        std::int64_t userId = 0;
        std::int64_t xu = 0;
        std::int64_t seq = 0;
        std::string name;
        std::string city;
        std::string country;
    };

    RankIndex();
    RankIndex(const RankIndex&) = delete;
    RankIndex& operator=(const RankIndex&) = delete;
    ~RankIndex();

    // Strict ordering of the board: true when `a` ranks above `b`.
    static bool before(const Item& a, const Item& b);

    // Replaces the content with `items`, which must already be sorted by before() and hold each
    // user once. Linear time.
    void assignSorted(std::vector<Item>&& items);
    // Puts the player at the place its item gives, moving it when already present.
    void upsert(Item item);

    std::optional<std::uint64_t> rankOf(std::int64_t userId) const;
    // Calls visit(rank, item) for up to `count` entries from rank `first` (1-based) downwards.
    void visitRange(std::uint64_t first, std::size_t count,
                    const std::function<void(std::uint64_t, const Item&)>& visit) const;
    std::size_t size() const { return length_; }

private:
    struct Node;
    struct Level {
        Node* forward = nullptr;
        std::uint64_t span = 0;
    };
    struct Node {
        Item item;
        int height = 0;
        std::unique_ptr<Level[]> levels;
    };
    static constexpr int maxHeight = 32;

    int randomHeight();
    Node* makeNode(Item&& item, int height);
    void clear();
    void erase(Node* node);
    Node*& slotOf(std::int64_t userId);

    Node head_;
    int height_ = 1;
    std::size_t length_ = 0;
    std::uint64_t random_;
    std::vector<Node*> byUser_;  // user ids are dense row ids, so a vector beats a hash map
};
