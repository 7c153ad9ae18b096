#pragma once

#include <boost/asio/ip/address.hpp>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

// Caps on open connections, in total and per client address (an IPv4 address or an IPv6 /64),
// so that no client can use up the server's file descriptors. Thread-safe.
class ConnectionLimits {
public:
    // One open connection's place; given back when the slot goes.
    class Slot {
    public:
        Slot(Slot&& other) noexcept;
        Slot& operator=(Slot&&) = delete;
        Slot(const Slot&) = delete;
        ~Slot();

    private:
        friend class ConnectionLimits;
        Slot(ConnectionLimits* owner, std::string key) : owner_(owner), key_(std::move(key)) {}
        ConnectionLimits* owner_;
        std::string key_;  // empty: not counted per address
    };

    // Both caps are at least 1.
    ConnectionLimits(std::size_t total, std::size_t perAddress) : total_(total), perAddress_(perAddress) {}

    // A slot for a new connection from `peer`, or nothing when a cap is reached. A peer that is
    // `shared` (a trusted proxy, which speaks for many clients) is held to the total cap only.
    std::optional<Slot> acquire(const boost::asio::ip::address& peer, bool shared);
    std::size_t total() const { return total_; }
    std::size_t perAddress() const { return perAddress_; }

private:
    void release(const std::string& key);

    const std::size_t total_;
    const std::size_t perAddress_;
    std::mutex mutex_;
    std::size_t open_ = 0;
    std::unordered_map<std::string, std::size_t> byAddress_;
};
