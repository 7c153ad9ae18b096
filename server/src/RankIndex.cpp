// The leaderboard's order-statistic skiplist: rank of a player and entry at a rank in logarithmic time.

#include "RankIndex.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>
#include <string_view>
#include <utility>

RankIndex::Run::Run(std::uint64_t seed) : random_(seed * 0x9E3779B97F4A7C15ull + 1) {}

RankIndex::Run::~Run() {
    for (Node* node : nodes_) destroyNode(node);
}

void RankIndex::Run::add(const Item& item) {
    nodes_.push_back(makeNode(item, randomHeight(random_), countries_));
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
    std::sort(nodes_.begin(), nodes_.end(), [](const Node* a, const Node* b) { return above(*a, *b); });
}

RankIndex::RankIndex() : head_(makeNode(Item{}, maxHeight, countries_)), random_(0x9E3779B97F4A7C15ull) {}

RankIndex::~RankIndex() {
    clear();
    destroyNode(head_);
}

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

RankIndex::Node* RankIndex::makeNode(const Item& item, int height, Countries& countries) {
    const std::uint16_t nameSize = cutSize(item.name);
    const std::uint16_t citySize = cutSize(item.city);
    void* memory =
        ::operator new(sizeof(Node) + sizeof(Level) * static_cast<std::size_t>(height) + nameSize + citySize);
    Node* node = new (memory) Node{item.userId,
                                   item.xu,
                                   item.seq,
                                   nameSize,
                                   citySize,
                                   countries.id(item.country),
                                   static_cast<std::uint8_t>(height)};
    for (int i = 0; i < height; ++i) new (node->levels() + i) Level{};
    char* bytes = reinterpret_cast<char*>(node->levels() + height);
    std::copy_n(item.name.data(), nameSize, bytes);
    std::copy_n(item.city.data(), citySize, bytes + nameSize);
    return node;
}

void RankIndex::destroyNode(Node* node) {
    ::operator delete(node);
}

std::size_t RankIndex::NodesById::home(std::int64_t userId) const {
    // Fibonacci hashing: the top bits of the product spread consecutive ids over the table.
    return static_cast<std::size_t>((static_cast<std::uint64_t>(userId) * 0x9E3779B97F4A7C15ull) >> shift_);
}

RankIndex::Node* const* RankIndex::NodesById::find(std::int64_t userId) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = home(userId);; i = (i + 1) & mask) {
        Node* const* slot = &slots_[i];
        if (*slot == nullptr) return nullptr;
        if ((*slot)->userId == userId) return slot;
    }
}

RankIndex::Node** RankIndex::NodesById::find(std::int64_t userId) {
    return const_cast<Node**>(std::as_const(*this).find(userId));
}

void RankIndex::NodesById::insert(Node* node) {
    // At most half full, so that probe runs stay short.
    if ((used_ + 1) * 2 > slots_.size()) rehash(std::max<std::size_t>(16, slots_.size() * 2));
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(node->userId);
    while (slots_[i] != nullptr) i = (i + 1) & mask;
    slots_[i] = node;
    ++used_;
}

void RankIndex::NodesById::clear() {
    slots_.clear();
    used_ = 0;
    shift_ = 64;
}

void RankIndex::NodesById::reserve(std::size_t count) {
    std::size_t capacity = 16;
    while (capacity < count * 2) capacity *= 2;
    if (capacity > slots_.size()) rehash(capacity);
}

void RankIndex::NodesById::rehash(std::size_t capacity) {
    std::vector<Node*> old(capacity, nullptr);
    old.swap(slots_);
    shift_ = 64 - std::countr_zero(capacity);
    const std::size_t mask = capacity - 1;
    for (Node* node : old) {
        if (node == nullptr) continue;
        std::size_t i = home(node->userId);
        while (slots_[i] != nullptr) i = (i + 1) & mask;
        slots_[i] = node;
    }
}

void RankIndex::clear() {
    Node* node = head_->levels()[0].forward;
    while (node != nullptr) {
        Node* next = node->levels()[0].forward;
        destroyNode(node);
        node = next;
    }
    for (int i = 0; i < maxHeight; ++i) head_->levels()[i] = Level{};
    height_ = 1;
    length_ = 0;
    byUser_.clear();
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
    clear();
    std::size_t total = 0;
    for (const auto& run : runs) total += run.nodes_.size();
    byUser_.reserve(total);

    Node* last[maxHeight];
    std::uint64_t lastRank[maxHeight];
    for (int i = 0; i < maxHeight; ++i) {
        last[i] = head_;
        lastRank[i] = 0;
    }
    // Each run numbered its countries itself.
    std::vector<std::vector<std::uint16_t>> countryIds(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const auto& own = runs[r].countries_;
        for (std::size_t id = 0; id < own.size(); ++id)
            countryIds[r].push_back(countries_.id(own.name(static_cast<std::uint16_t>(id))));
    }
    std::vector<std::size_t> next(runs.size(), 0);
    std::uint64_t rank = 0;
    for (;;) {
        // Few runs (one per loading thread): a linear pick of the smallest head is enough.
        std::size_t best = runs.size();
        for (std::size_t r = 0; r < runs.size(); ++r) {
            if (next[r] == runs[r].nodes_.size()) continue;
            if (best == runs.size() || above(*runs[r].nodes_[next[r]], *runs[best].nodes_[next[best]])) {
                best = r;
            }
        }
        if (best == runs.size()) break;
        Node*& taken = runs[best].nodes_[next[best]++];
        Node* node = taken;
        taken = nullptr;
        node->country = countryIds[best][node->country];
        ++rank;
        byUser_.insert(node);
        for (int i = 0; i < node->height; ++i) {
            last[i]->levels()[i].forward = node;
            last[i]->levels()[i].span = rank - lastRank[i];
            last[i] = node;
            lastRank[i] = rank;
        }
        height_ = std::max<int>(height_, node->height);
    }
    // A link to the end spans the entries after its node, as upsert() keeps it.
    for (int i = 0; i < maxHeight; ++i) last[i]->levels()[i].span = rank - lastRank[i];
    length_ = total;
    for (auto& run : runs) run.nodes_.clear();
}

void RankIndex::erase(Node* node) {
    Node* update[maxHeight];
    Node* x = head_;
    for (int i = height_ - 1; i >= 0; --i) {
        while (x->levels()[i].forward != nullptr && above(*x->levels()[i].forward, *node)) {
            x = x->levels()[i].forward;
        }
        update[i] = x;
    }
    for (int i = 0; i < height_; ++i) {
        if (update[i]->levels()[i].forward == node) {
            update[i]->levels()[i].span += node->levels()[i].span - 1;
            update[i]->levels()[i].forward = node->levels()[i].forward;
        } else {
            update[i]->levels()[i].span -= 1;
        }
    }
    while (height_ > 1 && head_->levels()[height_ - 1].forward == nullptr) --height_;
    --length_;
    destroyNode(node);
}

void RankIndex::upsert(const Item& item) {
    // A player already on the board keeps its slot in byUser_, which then names the new node.
    Node** slot = byUser_.find(item.userId);
    if (slot != nullptr) erase(*slot);

    Node* update[maxHeight];
    std::uint64_t rank[maxHeight];
    Node* x = head_;
    for (int i = height_ - 1; i >= 0; --i) {
        rank[i] = i == height_ - 1 ? 0 : rank[i + 1];
        while (x->levels()[i].forward != nullptr && above(*x->levels()[i].forward, item)) {
            rank[i] += x->levels()[i].span;
            x = x->levels()[i].forward;
        }
        update[i] = x;
    }
    const int height = randomHeight(random_);
    if (height > height_) {
        for (int i = height_; i < height; ++i) {
            rank[i] = 0;
            update[i] = head_;
            update[i]->levels()[i].span = length_;
        }
        height_ = height;
    }
    Node* node = makeNode(item, height, countries_);
    if (slot != nullptr) {
        *slot = node;
    } else {
        byUser_.insert(node);
    }
    for (int i = 0; i < height; ++i) {
        node->levels()[i].forward = update[i]->levels()[i].forward;
        update[i]->levels()[i].forward = node;
        node->levels()[i].span = update[i]->levels()[i].span - (rank[0] - rank[i]);
        update[i]->levels()[i].span = (rank[0] - rank[i]) + 1;
    }
    for (int i = height; i < height_; ++i) update[i]->levels()[i].span += 1;
    ++length_;
}

std::optional<std::uint64_t> RankIndex::rankOf(std::int64_t userId) const {
    Node* const* slot = byUser_.find(userId);
    if (slot == nullptr) return std::nullopt;
    const Node* target = *slot;
    std::uint64_t rank = 0;
    const Node* x = head_;
    for (int i = height_ - 1; i >= 0; --i) {
        while (x->levels()[i].forward != nullptr && !above(*target, *x->levels()[i].forward)) {
            rank += x->levels()[i].span;
            x = x->levels()[i].forward;
        }
        if (x == target) return rank;
    }
    return std::nullopt;
}

void RankIndex::visitRange(std::uint64_t first, std::size_t count,
                           const std::function<void(std::uint64_t, Item&&)>& visit) const {
    if (first == 0 || first > length_ || count == 0) return;
    std::uint64_t traversed = 0;
    const Node* x = head_;
    for (int i = height_ - 1; i >= 0 && traversed != first; --i) {
        while (x->levels()[i].forward != nullptr && traversed + x->levels()[i].span <= first) {
            traversed += x->levels()[i].span;
            x = x->levels()[i].forward;
        }
    }
    for (std::uint64_t rank = first; x != nullptr && count > 0; --count, ++rank) {
        visit(rank, x->item(countries_));
        x = x->levels()[0].forward;
    }
}
