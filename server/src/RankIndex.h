#pragma once
// The leaderboard's order-statistic skiplist: rank of a player and entry at a rank in logarithmic time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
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

    class Run;

    RankIndex();
    RankIndex(const RankIndex&) = delete;
    RankIndex& operator=(const RankIndex&) = delete;
    ~RankIndex();

    // Strict ordering of the board: true when `a` ranks above `b`.
    static bool before(const Item& a, const Item& b);

    // Turns `sorted` (ordered by before()) into nodes ready for linking. Runs for one index may be
    // prepared on several threads at once.
    static Run prepareRun(std::vector<Item>&& sorted, std::uint64_t seed);
    // Replaces the content with the merge of `runs`, which together hold each user once.
    void assignRuns(std::vector<Run>&& runs);
    // The same for a single sorted list. Linear time.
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
    // One allocation per node: the item, then `height` levels right after it.
    struct Node {
        Item item;
        int height = 0;
        Level* levels() { return reinterpret_cast<Level*>(reinterpret_cast<char*>(this) + sizeof(Node)); }
        const Level* levels() const {
            return reinterpret_cast<const Level*>(reinterpret_cast<const char*>(this) + sizeof(Node));
        }
    };
    static constexpr int maxHeight = 32;

public:
    // Nodes made by prepareRun(), owned until assignRuns() links them.
    class Run {
    public:
        Run() = default;
        Run(Run&& other) noexcept : nodes_(std::move(other.nodes_)) {}
        Run& operator=(Run&& other) noexcept {
            std::swap(nodes_, other.nodes_);
            return *this;
        }
        Run(const Run&) = delete;
        ~Run();

    private:
        friend class RankIndex;
        std::vector<Node*> nodes_;
    };

private:
    // Each player's node by user id: an open-addressing hash table (linear probing) of node
    // pointers, the key being the node's own user id. Its size follows the number of players,
    // whatever their ids are. Players never leave the board, so entries are only added or
    // pointed at a new node.
    class NodesById {
    public:
        // The slot holding the player's node, or nullptr when the player is not present.
        Node* const* find(std::int64_t userId) const;
        Node** find(std::int64_t userId);
        // `node`'s user id must not be present.
        void insert(Node* node);
        void clear();
        void reserve(std::size_t count);

    private:
        std::size_t home(std::int64_t userId) const;
        void rehash(std::size_t capacity);

        std::vector<Node*> slots_;  // empty or a power of two
        std::size_t used_ = 0;
        int shift_ = 64;
    };

    static int randomHeight(std::uint64_t& state);
    static Node* makeNode(Item&& item, int height);
    static void destroyNode(Node* node);
    void clear();
    // Unlinks and frees the node; byUser_ is left to the caller.
    void erase(Node* node);

    Node* head_;
    int height_ = 1;
    std::size_t length_ = 0;
    std::uint64_t random_;
    NodesById byUser_;
};
