// Client addresses: where a request comes from (trusted proxies only) and whether an address is public.

#include "AddressRules.h"

#include <algorithm>
#include <stdexcept>

namespace ip = boost::asio::ip;

namespace {

// Strips only spaces and tabs, the padding a comma-separated header may carry; text made of
// nothing else comes back empty.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool inV4(const ip::address_v4& address, const char* network) {
    const auto net = ip::make_network_v4(network);
    return (address.to_uint() & net.netmask().to_uint()) == net.network().to_uint();
}

// Compares the prefix bit by bit, so lengths that are not whole bytes work: fc00::/7 tests masks
// 0x80 down to 0x02 of byte 0, and 0xfd matches 0xfc because they differ only in the untested last
// bit. A length of 0 matches every address.
bool inV6(const ip::address_v6& address, const ip::network_v6& net) {
    const auto bytes = address.to_bytes();
    const auto prefix = net.network().to_bytes();
    const unsigned length = net.prefix_length();
    for (unsigned bit = 0; bit < length; ++bit) {
        const unsigned mask = 0x80u >> (bit % 8);
        if ((bytes[bit / 8] & mask) != (prefix[bit / 8] & mask)) return false;
    }
    return true;
}

bool inV6(const ip::address_v6& address, const char* network) {
    return inV6(address, ip::make_network_v6(network));
}

}  // namespace

AddressRules::AddressRules(const std::vector<std::string>& trustedProxies) {
    for (const auto& entry : trustedProxies) {
        boost::system::error_code error;
        const bool isNetwork = entry.find('/') != std::string::npos;
        // A colon marks the entry as IPv6. A bare address becomes a network of one, /32 or /128,
        // so trusted() compares only networks.
        if (entry.find(':') != std::string::npos) {
            networks6_.push_back(isNetwork ? ip::make_network_v6(entry, error)
                                           : ip::network_v6(ip::make_address_v6(entry, error), 128));
        } else {
            networks4_.push_back(isNetwork ? ip::make_network_v4(entry, error)
                                           : ip::network_v4(ip::make_address_v4(entry, error), 32));
        }
        // The entry is already in the list here, but throwing from the constructor means no object
        // holding it ever exists.
        if (error) throw std::invalid_argument("not an address or network: " + entry);
    }
}

AddressRules::Address AddressRules::normalise(const Address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return ip::make_address_v4(ip::v4_mapped, address.to_v6());
    }
    return address;
}

std::string AddressRules::limitKey(const Address& raw) {
    const Address address = normalise(raw);
    if (address.is_v4()) return address.to_string();
    auto bytes = address.to_v6().to_bytes();
    // Clearing the last 8 of 16 bytes makes 2001:db8:1:2:3:4:5:6 and its neighbours share the key
    // "2001:db8:1:2::/64".
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return ip::address_v6(bytes).to_string() + "/64";
}

bool AddressRules::trusted(const Address& raw) const {
    const Address address = normalise(raw);
    if (address.is_v4()) {
        for (const auto& net : networks4_) {
            if ((address.to_v4().to_uint() & net.netmask().to_uint()) == net.network().to_uint()) return true;
        }
        return false;
    }
    for (const auto& net : networks6_) {
        if (inV6(address.to_v6(), net)) return true;
    }
    return false;
}

AddressRules::Address AddressRules::clientAddress(const Address& peer, std::string_view forwardedFor) const {
    Address client = normalise(peer);
    if (!trusted(client)) return client;
    // Walk from the right: each hop that is a trusted proxy vouches for the one before it.
    while (!forwardedFor.empty()) {
        const auto comma = forwardedFor.rfind(',');
        const auto item =
            trim(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1));
        forwardedFor = comma == std::string_view::npos ? std::string_view{} : forwardedFor.substr(0, comma);
        boost::system::error_code error;
        const Address hop = ip::make_address(std::string(item), error);
        // An entry that does not parse ends the walk and leaves the last accepted hop, or the
        // peer, as the client.
        if (error) break;
        client = normalise(hop);
        if (!trusted(client)) break;
    }
    return client;
}

bool AddressRules::isPublic(const Address& raw) {
    const Address address = normalise(raw);
    if (address.is_unspecified() || address.is_loopback() || address.is_multicast()) return false;
    if (address.is_v4()) {
        const auto v4 = address.to_v4();
        for (const char* net : {"0.0.0.0/8", "10.0.0.0/8", "100.64.0.0/10", "169.254.0.0/16", "172.16.0.0/12",
                                "192.0.0.0/24", "192.0.2.0/24", "192.168.0.0/16", "198.18.0.0/15",
                                "198.51.100.0/24", "203.0.113.0/24", "240.0.0.0/4"}) {
            if (inV4(v4, net)) return false;
        }
        return true;
    }
    const auto v6 = address.to_v6();
    for (const char* net : {"fc00::/7", "fe80::/10", "2001:db8::/32", "64:ff9b::/96", "100::/64"}) {
        if (inV6(v6, net)) return false;
    }
    // Only global unicast passes, the addresses whose first three bits are 001 (2000:: to 3fff::).
    // 2001:db8::/32 lies inside that range, so the list above has to refuse it.
    return inV6(v6, "2000::/3");
}
