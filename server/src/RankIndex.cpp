#include "RankIndex.h"

#include <stdexcept>

RankIndex::RankIndex() : random_(0x9E3779B97F4A7C15ull) {
    head_.height = maxHeight;
    head_.levels = std::make_unique<Level[]>(maxHeight);
}

RankIndex::~RankIndex() { clear(); }

bool RankIndex::before(const Item& a, const Item& b) {
    if (a.xu != b.xu) return a.xu > b.xu;
    if (a.seq != b.seq) return a.seq < b.seq;
    return a.userId < b.userId;
}

int RankIndex::randomHeight() {
    // xorshift64*; each level is kept with probability 1/4.
    random_ ^= random_ >> 12;
    random_ ^= random_ << 25;
    random_ ^= random_ >> 27;
    std::uint64_t bits = random_ * 0x2545F4914F6CDD1Dull;
    int height = 1;
    while (height < maxHeight && (bits & 3u) == 0) {
        ++height;
        bits >>= 2;
    }
    return height;
}

RankIndex::Node* RankIndex::makeNode(Item&& item, int height) {
    auto* node = new Node{std::move(item), height, std::make_unique<Level[]>(static_cast<std::size_t>(height))};
    slotOf(node->item.userId) = node;
    return node;
}

RankIndex::Node*& RankIndex::slotOf(std::int64_t userId) {
    if (userId <= 0 || userId > (std::int64_t{1} << 40)) throw std::out_of_range("RankIndex: bad user id");
    const auto index = static_cast<std::size_t>(userId);
    if (index >= byUser_.size()) byUser_.resize(std::max(index + 1, byUser_.size() * 2), nullptr);
    return byUser_[index];
}

void RankIndex::clear() {
    Node* node = head_.levels[0].forward;
    while (node != nullptr) {
        Node* next = node->levels[0].forward;
        delete node;
        node = next;
    }
    for (int i = 0; i < maxHeight; ++i) head_.levels[i] = Level{};
    height_ = 1;
    length_ = 0;
    byUser_.clear();
}

void RankIndex::assignSorted(std::vector<Item>&& items) {
    clear();
    byUser_.reserve(items.size() + 1);
    Node* last[maxHeight];
    std::uint64_t lastRank[maxHeight];
    for (int i = 0; i < maxHeight; ++i) {
        last[i] = &head_;
        lastRank[i] = 0;
    }
    std::uint64_t rank = 0;
    for (auto& item : items) {
        ++rank;
        const int height = randomHeight();
        Node* node = makeNode(std::move(item), height);
        for (int i = 0; i < height; ++i) {
            last[i]->levels[i].forward = node;
            last[i]->levels[i].span = rank - lastRank[i];
            last[i] = node;
            lastRank[i] = rank;
        }
        height_ = std::max(height_, height);
    }
    // A link to the end spans the entries after its node, as upsert() keeps it.
    for (int i = 0; i < maxHeight; ++i) last[i]->levels[i].span = rank - lastRank[i];
    length_ = items.size();
    items.clear();
}

void RankIndex::erase(Node* node) {
    Node* update[maxHeight];
    Node* x = &head_;
    for (int i = height_ - 1; i >= 0; --i) {
        while (x->levels[i].forward != nullptr && before(x->levels[i].forward->item, node->item)) {
            x = x->levels[i].forward;
        }
        update[i] = x;
    }
    for (int i = 0; i < height_; ++i) {
        if (update[i]->levels[i].forward == node) {
            update[i]->levels[i].span += node->levels[i].span - 1;
            update[i]->levels[i].forward = node->levels[i].forward;
        } else {
            update[i]->levels[i].span -= 1;
        }
    }
    while (height_ > 1 && head_.levels[height_ - 1].forward == nullptr) --height_;
    --length_;
    slotOf(node->item.userId) = nullptr;
    delete node;
}

void RankIndex::upsert(Item item) {
    if (Node* old = slotOf(item.userId)) erase(old);

    Node* update[maxHeight];
    std::uint64_t rank[maxHeight];
    Node* x = &head_;
    for (int i = height_ - 1; i >= 0; --i) {
        rank[i] = i == height_ - 1 ? 0 : rank[i + 1];
        while (x->levels[i].forward != nullptr && before(x->levels[i].forward->item, item)) {
            rank[i] += x->levels[i].span;
            x = x->levels[i].forward;
        }
        update[i] = x;
    }
    const int height = randomHeight();
    if (height > height_) {
        for (int i = height_; i < height; ++i) {
            rank[i] = 0;
            update[i] = &head_;
            update[i]->levels[i].span = length_;
        }
        height_ = height;
    }
    Node* node = makeNode(std::move(item), height);
    for (int i = 0; i < height; ++i) {
        node->levels[i].forward = update[i]->levels[i].forward;
        update[i]->levels[i].forward = node;
        node->levels[i].span = update[i]->levels[i].span - (rank[0] - rank[i]);
        update[i]->levels[i].span = (rank[0] - rank[i]) + 1;
    }
    for (int i = height; i < height_; ++i) update[i]->levels[i].span += 1;
    ++length_;
}

std::optional<std::uint64_t> RankIndex::rankOf(std::int64_t userId) const {
    if (userId <= 0 || static_cast<std::size_t>(userId) >= byUser_.size()) return std::nullopt;
    const Node* target = byUser_[static_cast<std::size_t>(userId)];
    if (target == nullptr) return std::nullopt;
    std::uint64_t rank = 0;
    const Node* x = &head_;
    for (int i = height_ - 1; i >= 0; --i) {
        while (x->levels[i].forward != nullptr && !before(target->item, x->levels[i].forward->item)) {
            rank += x->levels[i].span;
            x = x->levels[i].forward;
        }
        if (x == target) return rank;
    }
    return std::nullopt;
}

void RankIndex::visitRange(std::uint64_t first, std::size_t count,
                           const std::function<void(std::uint64_t, const Item&)>& visit) const {
    if (first == 0 || first > length_ || count == 0) return;
    std::uint64_t traversed = 0;
    const Node* x = &head_;
    for (int i = height_ - 1; i >= 0 && traversed != first; --i) {
        while (x->levels[i].forward != nullptr && traversed + x->levels[i].span <= first) {
            traversed += x->levels[i].span;
            x = x->levels[i].forward;
        }
    }
    for (std::uint64_t rank = first; x != nullptr && count > 0; --count, ++rank) {
        visit(rank, x->item);
        x = x->levels[0].forward;
    }
}
