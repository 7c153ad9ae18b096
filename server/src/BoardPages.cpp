// The serialized answers of leaderboard pages, kept until the board changes.

#include "BoardPages.h"

BoardPages::Body BoardPages::find(const Key& key, std::uint64_t version) {
    const std::lock_guard lock(mutex_);
    if (version != version_) return nullptr;
    const auto found = pages_.find(key);
    return found == pages_.end() ? nullptr : found->second;
}

void BoardPages::keep(const Key& key, std::uint64_t version, const Body& body) {
    // A change between the two readings may or may not be in the entries: such a page is not kept.
    if (own_->version() != version) return;
    const std::lock_guard lock(mutex_);
    if (version < version_) return;
    if (version > version_) {
        pages_.clear();
        version_ = version;
    }
    if (pages_.size() < capacity) pages_.emplace(key, body);
}

BoardPages::Body BoardPages::top(std::size_t count, const Build& build) {
    if (!own_) return std::make_shared<const std::string>(build(board_.top(count)));
    const std::uint64_t version = own_->version();
    const Key key{1, count};
    if (auto body = find(key, version)) return body;
    auto body = std::make_shared<const std::string>(build(board_.top(count)));
    keep(key, version, body);
    return body;
}

std::optional<BoardPages::Body> BoardPages::aroundMe(std::int64_t userId, std::size_t count,
                                                     const Build& build) {
    if (!own_) {
        auto entries = board_.aroundMe(userId, count);
        if (!entries) return std::nullopt;
        return std::make_shared<const std::string>(build(*entries));
    }
    const std::uint64_t version = own_->version();
    const auto rank = own_->rankOf(userId);
    if (!rank) return std::nullopt;
    // The rank, and so the block, is that version's only when no change came in between.
    if (own_->version() == version) {
        if (auto body = find(Key{Leaderboard::blockStart(*rank, count), count}, version)) return body;
    }
    const std::uint64_t before = own_->version();
    auto entries = own_->aroundMe(userId, count);
    if (!entries) return std::nullopt;
    auto body = std::make_shared<const std::string>(build(*entries));
    if (!entries->empty()) keep(Key{entries->front().rank, count}, before, body);
    return body;
}
