#pragma once
// The leaderboard's order-statistic skiplist: rank of a player and entry at a rank in logarithmic time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// An order-statistic index of the leaderboard: a skiplist whose links carry spans (how many
// entries each link jumps over), so that the rank of a player and the entry at a rank are both
// found in logarithmic time. Order: higher xu first, then lower seq, then lower userId.
// Each entry is one node: the three numbers, its links, then the bytes of its name and city;
// country names, which repeat across the whole board, are kept once and referred to. Nodes live
// in large blocks and refer to each other by 32-bit references, which bounds the index at
// maxCapacity bytes of nodes (over 400 million entries with names of 30 bytes).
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

    // Thrown when the nodes would outgrow the index's capacity; the index is left as it was.
    class Full : public std::length_error {
    public:
        using std::length_error::length_error;
    };

    class Run;

    // What 32-bit references to 8-byte units reach: 32 GiB.
    static constexpr std::size_t maxCapacity = std::size_t{8} << 32;

    // `capacity`: the most bytes of nodes the index may hold (rounded down to whole blocks).
    explicit RankIndex(std::size_t capacity = maxCapacity);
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
    // Bytes taken by the nodes (free ones waiting for reuse included) and the player-id table.
    std::size_t memoryBytes() const;

private:
    // A node's place in its Arena, counted in 8-byte units; 0 is no node.
    using Ref = std::uint32_t;
    static constexpr Ref none = 0;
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
    // Followed in its arena by its links: the `height` forward references, then the spans of
    // levels 1 and up (a link of level 0 spans one entry, or none when it leads to the end, so
    // that span is not kept), then the name and city bytes.
    struct Node {
        std::int64_t userId = 0;
        std::int64_t xu = 0;
        std::int64_t seq = 0;
        std::uint16_t nameSize = 0;
        std::uint16_t citySize = 0;
        std::uint16_t country = 0;
        std::uint8_t height = 0;

        Ref& forward(int level) { return forwards()[level]; }
        Ref forward(int level) const { return forwards()[level]; }
        std::uint32_t span(int level) const {
            if (level == 0) return forwards()[0] != none ? 1 : 0;
            return forwards()[height + level - 1];
        }
        // Level 0 takes no span: what it is given always matches its forward reference.
        void setSpan(int level, std::uint64_t span) {
            if (level > 0) forwards()[height + level - 1] = static_cast<std::uint32_t>(span);
        }
        // The 4-byte words of the links: a forward reference per level, a span per level above 0.
        std::size_t linkWords() const { return 2 * std::size_t{height} - 1; }
        char* text() { return reinterpret_cast<char*>(forwards() + linkWords()); }
        const char* text() const { return reinterpret_cast<const char*>(forwards() + linkWords()); }
        std::size_t units() const;
        Item item(const Countries& countries) const;

    private:
        Ref* forwards() { return reinterpret_cast<Ref*>(this + 1); }
        const Ref* forwards() const { return reinterpret_cast<const Ref*>(this + 1); }
    };
    static constexpr int maxHeight = 32;

    // Nodes in blocks of 256 KiB, each node on whole 8-byte units, so that a 32-bit reference
    // reaches 32 GiB of them. Blocks are only added; a released node goes to the free list of its
    // size, from which the next node of that size is taken (a player's node is replaced on every
    // move, mostly by one of the same text and so of one of a few sizes).
    class Arena {
    public:
        static constexpr int unitShift = 3;
        static constexpr int blockShift = 15;  // units in a block: 2^15, 256 KiB
        static constexpr std::size_t unitBytes = std::size_t{1} << unitShift;
        static constexpr std::size_t blockUnits = std::size_t{1} << blockShift;

        explicit Arena(std::size_t capacity);
        // Throws Full when a new block would pass the capacity.
        Ref allocate(std::size_t units);
        void release(Ref ref, std::size_t units);
        // Appends the blocks of `other` (which ends empty) after this arena's; a reference made by
        // `other` becomes that reference plus the returned offset. Throws Full, leaving both as they were.
        Ref adopt(Arena&& other);
        Node* at(Ref ref) const { return reinterpret_cast<Node*>(place(ref)); }
        // Bytes up to the end of the last node made (the unused rest of the last block not counted).
        std::size_t bytes() const;

    private:
        Full full() const;
        std::byte* place(Ref ref) const {
            return blocks_[ref >> blockShift].get() + ((ref & (blockUnits - 1)) << unitShift);
        }

        std::vector<std::unique_ptr<std::byte[]>> blocks_;
        std::size_t used_ = 0;  // units taken in the last block; unit 0 of block 0 stays unused
        std::size_t maxBlocks_;
        std::vector<Ref> free_;  // by size in units: the first free node, each holding the next
    };

public:
    // Entries made on any thread, for assignRuns() to link: one loading thread fills each run.
    class Run {
    public:
        explicit Run(std::uint64_t seed = 1);

        void add(const Item& item);
        // Orders the entries added so far by before().
        void sort();

    private:
        friend class RankIndex;
        Arena arena_{maxCapacity};
        std::vector<Ref> nodes_;
        Countries countries_;  // what the nodes' country numbers mean until they are linked
        std::uint64_t random_;
    };

private:
    // Each player's node by user id: an open-addressing hash table (linear probing) of node
    // references, the key being the node's own user id. Its size follows the number of players,
    // whatever their ids are. Players never leave the board, so entries are only added or
    // pointed at a new node.
    class NodesById {
    public:
        // The slot holding the player's node, or nullptr when the player is not present.
        const Ref* find(std::int64_t userId, const Arena& arena) const;
        Ref* find(std::int64_t userId, const Arena& arena);
        // `userId`, the id of `node`, must not be present.
        void insert(Ref node, std::int64_t userId, const Arena& arena);
        void reserve(std::size_t count, const Arena& arena);
        std::size_t bytes() const { return slots_.size() * sizeof(Ref); }

    private:
        std::size_t home(std::int64_t userId) const;
        void rehash(std::size_t capacity, const Arena& arena);

        std::vector<Ref> slots_;  // empty or a power of two
        std::size_t used_ = 0;
        int shift_ = 64;
    };

    static bool above(const Node& a, const Node& b);
    static bool above(const Node& a, const Item& b);
    static int randomHeight(std::uint64_t& state);
    // Texts longer than a node can hold are cut (the protocol's limits are far below it).
    static Ref makeNode(Arena& arena, const Item& item, int height, Countries& countries);
    const Node* node(Ref ref) const { return arena_.at(ref); }
    Node* node(Ref ref) { return arena_.at(ref); }
    // Unlinks the node and releases it; byUser_ is left to the caller.
    void erase(Ref ref);

    std::size_t capacity_;
    Countries countries_;
    Arena arena_;
    Ref head_;
    int height_ = 1;
    std::size_t length_ = 0;
    std::uint64_t random_;
    NodesById byUser_;
};
