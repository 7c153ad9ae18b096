/*
 * Counts open connections under one mutex: acquire() takes a place for a peer, and the Slot it
 * returns gives that place back when destroyed, so a Slot must not outlive its ConnectionLimits.
 */
#include "ConnectionLimits.h"

#include <utility>

#include "AddressRules.h"

ConnectionLimits::Slot::Slot(Slot&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), key_(std::move(other.key_)) {}

ConnectionLimits::Slot::~Slot() {
    // A moved-from slot has no owner, so each place is given back only once.
    if (owner_ != nullptr) owner_->release(key_);
}

std::optional<ConnectionLimits::Slot> ConnectionLimits::acquire(const boost::asio::ip::address& peer,
                                                                bool shared) {
    std::string key = shared ? std::string() : AddressRules::limitKey(peer);
    const std::lock_guard lock(mutex_);
    if (open_ >= total_) return std::nullopt;
    if (!key.empty()) {
        // A new key starts at 0, below the cap of at least 1, so a refusal never leaves an empty
        // entry.
        auto& count = byAddress_[key];
        if (count >= perAddress_) return std::nullopt;
        ++count;
    }
    ++open_;
    return Slot(this, std::move(key));
}

void ConnectionLimits::release(const std::string& key) {
    const std::lock_guard lock(mutex_);
    --open_;
    if (key.empty()) return;
    const auto it = byAddress_.find(key);
    if (--it->second == 0) byAddress_.erase(it);
}
