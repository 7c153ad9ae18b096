#pragma once
// The leaderboard's order-statistic skiplist: rank of a player and entry at a rank in logarithmic time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// An order-statistic index of the leaderboard: a skiplist whose links carry spans (how many
// entries each link jumps over), so that the rank of a player and the entry at a rank are both
// found in logarithmic time. Order: higher xu first, then lower seq, then lower userId.
// Each entry is one allocation: the three numbers, its links, then the bytes of its name and
// city; country names, which repeat across the whole board, are kept once and referred to.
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

    // Replaces the content with the merge of `runs` (each sorted), which together hold each user once.
    void assignRuns(std::vector<Run>&& runs);
    // The same for a single sorted list. Linear time.
    void assignSorted(std::vector<Item>&& items);
    // Puts the player at the place its item gives, moving it when already present.
    void upsert(const Item& item);

    std::optional<std::uint64_t> rankOf(std::int64_t userId) const;
    // Calls visit(rank, item) for up to `count` entries from rank `first` (1-based) downwards.
    void visitRange(std::uint64_t first, std::size_t count,
                    const std::function<void(std::uint64_t, Item&&)>& visit) const;
    std::size_t size() const { return length_; }

private:
    struct Node;
    struct Level {
        Node* forward = nullptr;
        std::uint64_t span = 0;
    };
    // Each distinct country name once; 0 is the empty name. Once 65,535 names are known, further
    // ones are kept as empty (the server's country database has a few hundred).
    class Countries {
    public:
        std::uint16_t id(const std::string& name);
        const std::string& name(std::uint16_t id) const { return names_[id]; }
        std::size_t size() const { return names_.size(); }

    private:
        std::vector<std::string> names_{std::string()};
        std::unordered_map<std::string, std::uint16_t> ids_;
    };
    // Followed in the same allocation by `height` levels, then the name and city bytes.
    struct Node {
        std::int64_t userId = 0;
        std::int64_t xu = 0;
        std::int64_t seq = 0;
        std::uint16_t nameSize = 0;
        std::uint16_t citySize = 0;
        std::uint16_t country = 0;
        std::uint8_t height = 0;

        Level* levels() { return reinterpret_cast<Level*>(this + 1); }
        const Level* levels() const { return reinterpret_cast<const Level*>(this + 1); }
        const char* text() const { return reinterpret_cast<const char*>(levels() + height); }
        Item item(const Countries& countries) const;
    };
    static constexpr int maxHeight = 32;

public:
    // Entries made on any thread, for assignRuns() to link: one loading thread fills each run.
    class Run {
    public:
        explicit Run(std::uint64_t seed = 1);
        Run(Run&& other) noexcept
            : nodes_(std::move(other.nodes_)),
              countries_(std::move(other.countries_)),
              random_(other.random_) {}
        Run& operator=(Run&& other) noexcept {
            std::swap(nodes_, other.nodes_);
            std::swap(countries_, other.countries_);
            random_ = other.random_;
            return *this;
        }
        Run(const Run&) = delete;
        ~Run();

        void add(const Item& item);
        // Orders the entries added so far by before().
        void sort();

    private:
        friend class RankIndex;
        std::vector<Node*> nodes_;
        Countries countries_;  // what the nodes' country numbers mean until they are linked
        std::uint64_t random_;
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

    static bool above(const Node& a, const Node& b);
    static bool above(const Node& a, const Item& b);
    static int randomHeight(std::uint64_t& state);
    // Texts longer than a node can hold are cut (the protocol's limits are far below it).
    static Node* makeNode(const Item& item, int height, Countries& countries);
    static void destroyNode(Node* node);
    void clear();
    // Unlinks and frees the node; byUser_ is left to the caller.
    void erase(Node* node);

    Countries countries_;
    Node* head_;
    int height_ = 1;
    std::size_t length_ = 0;
    std::uint64_t random_;
    NodesById byUser_;
};
