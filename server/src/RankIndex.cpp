// The leaderboard's order-statistic skiplist: rank of a player and entry at a rank in logarithmic time.

#include "RankIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <utility>

namespace {

template <class A, class B>
bool ranksAbove(const A& a, const B& b) {
    if (a.xu != b.xu) return a.xu > b.xu;
    if (a.seq != b.seq) return a.seq < b.seq;
    return a.userId < b.userId;
}

std::uint16_t cutSize(const std::string& text) {
    return static_cast<std::uint16_t>(
        std::min<std::size_t>(text.size(), std::numeric_limits<std::uint16_t>::max()));
}

}  // namespace

RankIndex::Arena::Arena(std::size_t capacity) : maxBlocks_(capacity / (blockUnits * unitBytes)) {}

RankIndex::Full RankIndex::Arena::full() const {
    return Full("the leaderboard is full (" + std::to_string((maxBlocks_ * blockUnits * unitBytes) >> 20) +
                " MiB of entries)");
}

RankIndex::Ref RankIndex::Arena::allocate(std::size_t units) {
    if (units < free_.size() && free_[units] != none) {
        const Ref ref = free_[units];
        std::memcpy(&free_[units], place(ref), sizeof(Ref));
        return ref;
    }
    if (blocks_.empty() || used_ + units > blockUnits) {
        if (blocks_.size() >= maxBlocks_) throw full();
        blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(blockUnits * unitBytes));
        used_ = blocks_.size() == 1 ? 1 : 0;
    }
    const auto ref = static_cast<Ref>(((blocks_.size() - 1) << blockShift) + used_);
    used_ += units;
    return ref;
}

void RankIndex::Arena::release(Ref ref, std::size_t units) {
    if (units >= free_.size()) free_.resize(units + 1, none);
    std::memcpy(place(ref), &free_[units], sizeof(Ref));
    free_[units] = ref;
}

RankIndex::Ref RankIndex::Arena::adopt(Arena&& other) {
    if (other.blocks_.size() > maxBlocks_ - blocks_.size()) throw full();
    const auto offset = static_cast<Ref>(blocks_.size() << blockShift);
    if (other.blocks_.empty()) return offset;
    blocks_.reserve(blocks_.size() + other.blocks_.size());
    for (auto& block : other.blocks_) blocks_.push_back(std::move(block));
    used_ = other.used_;
    other.blocks_.clear();
    other.free_.clear();
    return offset;
}

std::size_t RankIndex::Arena::bytes() const {
    if (blocks_.empty()) return 0;
    return ((blocks_.size() - 1) * blockUnits + used_) * unitBytes;
}

std::size_t RankIndex::Node::units() const {
    // Every entry, each link's span and the board's length fit in 32 bits, as no node is smaller
    // than one level and no text.
    static_assert(maxCapacity / (sizeof(Node) + sizeof(Ref)) <= std::numeric_limits<std::uint32_t>::max());
    const std::size_t bytes = sizeof(Node) + sizeof(Ref) * linkWords() + nameSize + citySize;
    return (bytes + Arena::unitBytes - 1) >> Arena::unitShift;
}

RankIndex::Run::Run(std::uint64_t seed) : random_(seed * 0x9E3779B97F4A7C15ull + 1) {}

void RankIndex::Run::add(const Item& item) {
    nodes_.push_back(makeNode(arena_, item, randomHeight(random_), countries_));
}

std::uint16_t RankIndex::Countries::id(const std::string& name) {
    if (name.empty()) return 0;
    const auto found = ids_.find(name);
    if (found != ids_.end()) return found->second;
    if (names_.size() > std::numeric_limits<std::uint16_t>::max()) return 0;
    const auto next = static_cast<std::uint16_t>(names_.size());
    names_.push_back(name);
    ids_.emplace(name, next);
    return next;
}

void RankIndex::Run::sort() {
    std::sort(nodes_.begin(), nodes_.end(),
              [this](Ref a, Ref b) { return above(*arena_.at(a), *arena_.at(b)); });
}

RankIndex::RankIndex(std::size_t capacity)
    : capacity_(capacity),
      arena_(capacity),
      head_(makeNode(arena_, Item{}, maxHeight, countries_)),
      random_(0x9E3779B97F4A7C15ull) {}

RankIndex::~RankIndex() = default;

bool RankIndex::before(const Item& a, const Item& b) {
    return ranksAbove(a, b);
}
bool RankIndex::above(const Node& a, const Node& b) {
    return ranksAbove(a, b);
}
bool RankIndex::above(const Node& a, const Item& b) {
    return ranksAbove(a, b);
}

RankIndex::Item RankIndex::Node::item(const Countries& countries) const {
    const char* bytes = text();
    return Item{userId,
                xu,
                seq,
                std::string(bytes, nameSize),
                std::string(bytes + nameSize, citySize),
                countries.name(country)};
}

int RankIndex::randomHeight(std::uint64_t& state) {
    // xorshift64*; each further level is kept with probability 1/4.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    std::uint64_t bits = state * 0x2545F4914F6CDD1Dull;
    int height = 1;
    while (height < maxHeight && (bits & 3u) == 0) {
        ++height;
        bits >>= 2;
    }
    return height;
}

RankIndex::Ref RankIndex::makeNode(Arena& arena, const Item& item, int height, Countries& countries) {
    const std::uint16_t nameSize = cutSize(item.name);
    const std::uint16_t citySize = cutSize(item.city);
    Node shape{item.userId, item.xu, item.seq, nameSize, citySize, 0, static_cast<std::uint8_t>(height)};
    const Ref ref = arena.allocate(shape.units());
    shape.country = countries.id(item.country);
    Node* node = new (arena.at(ref)) Node(shape);
    for (int i = 0; i < height; ++i) {
        node->forward(i) = none;
        node->setSpan(i, 0);
    }
    char* bytes = node->text();
    std::copy_n(item.name.data(), nameSize, bytes);
    std::copy_n(item.city.data(), citySize, bytes + nameSize);
    return ref;
}

std::size_t RankIndex::NodesById::home(std::int64_t userId) const {
    // Fibonacci hashing: the top bits of the product spread consecutive ids over the table.
    return static_cast<std::size_t>((static_cast<std::uint64_t>(userId) * 0x9E3779B97F4A7C15ull) >> shift_);
}

const RankIndex::Ref* RankIndex::NodesById::find(std::int64_t userId, const Arena& arena) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = home(userId);; i = (i + 1) & mask) {
        const Ref* slot = &slots_[i];
        if (*slot == none) return nullptr;
        if (arena.at(*slot)->userId == userId) return slot;
    }
}

RankIndex::Ref* RankIndex::NodesById::find(std::int64_t userId, const Arena& arena) {
    return const_cast<Ref*>(std::as_const(*this).find(userId, arena));
}

void RankIndex::NodesById::insert(Ref node, std::int64_t userId, const Arena& arena) {
    // At most half full, so that probe runs stay short.
    if ((used_ + 1) * 2 > slots_.size()) rehash(std::max<std::size_t>(16, slots_.size() * 2), arena);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(userId);
    while (slots_[i] != none) i = (i + 1) & mask;
    slots_[i] = node;
    ++used_;
}

void RankIndex::NodesById::reserve(std::size_t count, const Arena& arena) {
    std::size_t capacity = 16;
    while (capacity < count * 2) capacity *= 2;
    if (capacity > slots_.size()) rehash(capacity, arena);
}

void RankIndex::NodesById::rehash(std::size_t capacity, const Arena& arena) {
    std::vector<Ref> old(capacity, none);
    old.swap(slots_);
    shift_ = 64 - std::countr_zero(capacity);
    const std::size_t mask = capacity - 1;
    for (const Ref node : old) {
        if (node == none) continue;
        std::size_t i = home(arena.at(node)->userId);
        while (slots_[i] != none) i = (i + 1) & mask;
        slots_[i] = node;
    }
}

std::size_t RankIndex::memoryBytes() const {
    return arena_.bytes() + byUser_.bytes();
}

void RankIndex::assignSorted(std::vector<Item>&& items) {
    std::vector<Run> runs;
    runs.emplace_back(random_);
    runs[0].nodes_.reserve(items.size());
    for (const auto& item : items) runs[0].add(item);
    items.clear();
    assignRuns(std::move(runs));
}

void RankIndex::assignRuns(std::vector<Run>&& runs) {
    // Built aside and swapped in, so that a failure leaves the index as it was.
    Countries countries;
    Arena arena(capacity_);
    const Ref head = makeNode(arena, Item{}, maxHeight, countries);
    std::vector<Ref> offsets;
    std::size_t total = 0;
    for (auto& run : runs) {
        offsets.push_back(arena.adopt(std::move(run.arena_)));
        total += run.nodes_.size();
    }
    NodesById byUser;
    byUser.reserve(total, arena);

    Node* last[maxHeight];
    std::uint64_t lastRank[maxHeight];
    for (int i = 0; i < maxHeight; ++i) {
        last[i] = arena.at(head);
        lastRank[i] = 0;
    }
    // Each run numbered its countries itself.
    std::vector<std::vector<std::uint16_t>> countryIds(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const auto& own = runs[r].countries_;
        for (std::size_t id = 0; id < own.size(); ++id)
            countryIds[r].push_back(countries.id(own.name(static_cast<std::uint16_t>(id))));
    }
    std::vector<std::size_t> next(runs.size(), 0);
    const auto headOf = [&](std::size_t r) { return arena.at(runs[r].nodes_[next[r]] + offsets[r]); };
    std::uint64_t rank = 0;
    int height = 1;
    for (;;) {
        // Few runs (one per loading thread): a linear pick of the smallest head is enough.
        std::size_t best = runs.size();
        for (std::size_t r = 0; r < runs.size(); ++r) {
            if (next[r] == runs[r].nodes_.size()) continue;
            if (best == runs.size() || above(*headOf(r), *headOf(best))) best = r;
        }
        if (best == runs.size()) break;
        const Ref ref = runs[best].nodes_[next[best]++] + offsets[best];
        Node* node = arena.at(ref);
        node->country = countryIds[best][node->country];
        ++rank;
        byUser.insert(ref, node->userId, arena);
        for (int i = 0; i < node->height; ++i) {
            last[i]->forward(i) = ref;
            last[i]->setSpan(i, rank - lastRank[i]);
            last[i] = node;
            lastRank[i] = rank;
        }
        height = std::max<int>(height, node->height);
    }
    // A link to the end spans the entries after its node, as upsert() keeps it.
    for (int i = 0; i < maxHeight; ++i) last[i]->setSpan(i, rank - lastRank[i]);
    for (auto& run : runs) run.nodes_.clear();

    countries_ = std::move(countries);
    arena_ = std::move(arena);
    head_ = head;
    height_ = height;
    length_ = total;
    byUser_ = std::move(byUser);
}

void RankIndex::erase(Ref ref) {
    Node* target = node(ref);
    Node* update[maxHeight];
    Node* x = node(head_);
    for (int i = height_ - 1; i >= 0; --i) {
        for (Ref f = x->forward(i); f != none && above(*node(f), *target); f = x->forward(i)) {
            x = node(f);
        }
        update[i] = x;
    }
    for (int i = 0; i < height_; ++i) {
        Node* before = update[i];
        if (before->forward(i) == ref) {
            before->setSpan(i, before->span(i) + target->span(i) - 1);
            before->forward(i) = target->forward(i);
        } else {
            before->setSpan(i, before->span(i) - 1);
        }
    }
    const Node* head = node(head_);
    while (height_ > 1 && head->forward(height_ - 1) == none) --height_;
    --length_;
    arena_.release(ref, target->units());
}

void RankIndex::upsert(const Item& item) {
    // The new node first: when it cannot be made, the player keeps its place.
    const int height = randomHeight(random_);
    const Ref ref = makeNode(arena_, item, height, countries_);
    // A player already on the board keeps its slot in byUser_, which then names the new node.
    Ref* slot = byUser_.find(item.userId, arena_);
    if (slot != nullptr) {
        erase(*slot);
        *slot = ref;
    } else {
        try {
            byUser_.insert(ref, item.userId, arena_);
        } catch (...) {
            arena_.release(ref, node(ref)->units());
            throw;
        }
    }

    Node* update[maxHeight];
    std::uint64_t rank[maxHeight];
    Node* x = node(head_);
    for (int i = height_ - 1; i >= 0; --i) {
        rank[i] = i == height_ - 1 ? 0 : rank[i + 1];
        for (Ref f = x->forward(i); f != none && above(*node(f), item); f = x->forward(i)) {
            rank[i] += x->span(i);
            x = node(f);
        }
        update[i] = x;
    }
    if (height > height_) {
        for (int i = height_; i < height; ++i) {
            rank[i] = 0;
            update[i] = node(head_);
            update[i]->setSpan(i, length_);
        }
        height_ = height;
    }
    Node* created = node(ref);
    for (int i = 0; i < height; ++i) {
        Node* before = update[i];
        created->forward(i) = before->forward(i);
        before->forward(i) = ref;
        created->setSpan(i, before->span(i) - (rank[0] - rank[i]));
        before->setSpan(i, (rank[0] - rank[i]) + 1);
    }
    for (int i = height; i < height_; ++i) update[i]->setSpan(i, update[i]->span(i) + 1);
    ++length_;
}

std::optional<std::uint64_t> RankIndex::rankOf(std::int64_t userId) const {
    const Ref* slot = byUser_.find(userId, arena_);
    if (slot == nullptr) return std::nullopt;
    const Node* target = node(*slot);
    std::uint64_t rank = 0;
    const Node* x = node(head_);
    for (int i = height_ - 1; i >= 0; --i) {
        for (Ref f = x->forward(i); f != none && !above(*target, *node(f)); f = x->forward(i)) {
            rank += x->span(i);
            x = node(f);
        }
        if (x == target) return rank;
    }
    return std::nullopt;
}

void RankIndex::visitRange(std::uint64_t first, std::size_t count,
                           const std::function<void(std::uint64_t, Item&&)>& visit) const {
    if (first == 0 || first > length_ || count == 0) return;
    std::uint64_t traversed = 0;
    const Node* x = node(head_);
    for (int i = height_ - 1; i >= 0 && traversed != first; --i) {
        for (Ref f = x->forward(i); f != none && traversed + x->span(i) <= first; f = x->forward(i)) {
            traversed += x->span(i);
            x = node(f);
        }
    }
    for (std::uint64_t rank = first; count > 0; --count, ++rank) {
        visit(rank, x->item(countries_));
        const Ref f = x->forward(0);
        if (f == none) break;
        x = node(f);
    }
}
