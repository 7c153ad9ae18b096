// The leaderboard's order-statistic skiplist: rank of a player and entry at a rank in logarithmic time.

#include "RankIndex.h"

#include <algorithm>
#include <new>
#include <stdexcept>

RankIndex::Run::~Run() {
    for (Node* node : nodes_) destroyNode(node);
}

RankIndex::RankIndex() : head_(makeNode(Item{}, maxHeight)), random_(0x9E3779B97F4A7C15ull) {}

RankIndex::~RankIndex() {
    clear();
    destroyNode(head_);
}

bool RankIndex::before(const Item& a, const Item& b) {
    if (a.xu != b.xu) return a.xu > b.xu;
    if (a.seq != b.seq) return a.seq < b.seq;
    return a.userId < b.userId;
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

RankIndex::Node* RankIndex::makeNode(Item&& item, int height) {
    void* memory = ::operator new(sizeof(Node) + sizeof(Level) * static_cast<std::size_t>(height));
    Node* node = new (memory) Node{std::move(item), height};
    for (int i = 0; i < height; ++i) new (node->levels() + i) Level{};
    return node;
}

void RankIndex::destroyNode(Node* node) {
    node->~Node();
    ::operator delete(node);
}

RankIndex::Node*& RankIndex::slotOf(std::int64_t userId) {
    if (userId <= 0 || userId > (std::int64_t{1} << 40)) throw std::out_of_range("RankIndex: bad user id");
    const auto index = static_cast<std::size_t>(userId);
    if (index >= byUser_.size()) byUser_.resize(std::max(index + 1, byUser_.size() * 2), nullptr);
    return byUser_[index];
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

RankIndex::Run RankIndex::prepareRun(std::vector<Item>&& sorted, std::uint64_t seed) {
    Run run;
    run.nodes_.reserve(sorted.size());
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (auto& item : sorted) {
        const int height = randomHeight(state);
        run.nodes_.push_back(makeNode(std::move(item), height));
    }
    sorted.clear();
    return run;
}

void RankIndex::assignSorted(std::vector<Item>&& items) {
    std::vector<Run> runs;
    runs.push_back(prepareRun(std::move(items), random_));
    assignRuns(std::move(runs));
}

void RankIndex::assignRuns(std::vector<Run>&& runs) {
    clear();
    std::size_t total = 0;
    std::int64_t maxUser = 0;
    for (const auto& run : runs) {
        total += run.nodes_.size();
        for (const Node* node : run.nodes_) maxUser = std::max(maxUser, node->item.userId);
    }
    byUser_.reserve(static_cast<std::size_t>(maxUser) + 1);

    Node* last[maxHeight];
    std::uint64_t lastRank[maxHeight];
    for (int i = 0; i < maxHeight; ++i) {
        last[i] = head_;
        lastRank[i] = 0;
    }
    std::vector<std::size_t> next(runs.size(), 0);
    std::uint64_t rank = 0;
    for (;;) {
        // Few runs (one per loading thread): a linear pick of the smallest head is enough.
        std::size_t best = runs.size();
        for (std::size_t r = 0; r < runs.size(); ++r) {
            if (next[r] == runs[r].nodes_.size()) continue;
            if (best == runs.size() ||
                before(runs[r].nodes_[next[r]]->item, runs[best].nodes_[next[best]]->item)) {
                best = r;
            }
        }
        if (best == runs.size()) break;
        Node*& taken = runs[best].nodes_[next[best]++];
        Node* node = taken;
        taken = nullptr;
        ++rank;
        slotOf(node->item.userId) = node;
        for (int i = 0; i < node->height; ++i) {
            last[i]->levels()[i].forward = node;
            last[i]->levels()[i].span = rank - lastRank[i];
            last[i] = node;
            lastRank[i] = rank;
        }
        height_ = std::max(height_, node->height);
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
        while (x->levels()[i].forward != nullptr && before(x->levels()[i].forward->item, node->item)) {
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
    slotOf(node->item.userId) = nullptr;
    destroyNode(node);
}

void RankIndex::upsert(Item item) {
    if (Node* old = slotOf(item.userId)) erase(old);

    Node* update[maxHeight];
    std::uint64_t rank[maxHeight];
    Node* x = head_;
    for (int i = height_ - 1; i >= 0; --i) {
        rank[i] = i == height_ - 1 ? 0 : rank[i + 1];
        while (x->levels()[i].forward != nullptr && before(x->levels()[i].forward->item, item)) {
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
    Node* node = makeNode(std::move(item), height);
    slotOf(node->item.userId) = node;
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
    if (userId <= 0 || static_cast<std::size_t>(userId) >= byUser_.size()) return std::nullopt;
    const Node* target = byUser_[static_cast<std::size_t>(userId)];
    if (target == nullptr) return std::nullopt;
    std::uint64_t rank = 0;
    const Node* x = head_;
    for (int i = height_ - 1; i >= 0; --i) {
        while (x->levels()[i].forward != nullptr && !before(target->item, x->levels()[i].forward->item)) {
            rank += x->levels()[i].span;
            x = x->levels()[i].forward;
        }
        if (x == target) return rank;
    }
    return std::nullopt;
}

void RankIndex::visitRange(std::uint64_t first, std::size_t count,
                           const std::function<void(std::uint64_t, const Item&)>& visit) const {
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
        visit(rank, x->item);
        x = x->levels()[0].forward;
    }
}
