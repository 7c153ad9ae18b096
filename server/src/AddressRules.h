#pragma once
// Client addresses: where a request comes from (trusted proxies only) and whether an address is public.

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/network_v4.hpp>
#include <boost/asio/ip/network_v6.hpp>
#include <string>
#include <string_view>
#include <vector>

// Which address a request comes from, and whether an address is public. X-Forwarded-For is
// believed only when the TCP peer is one of the configured trusted proxies.
class AddressRules {
public:
    using Address = boost::asio::ip::address;

    // Each entry is an address ("10.0.0.7", "::1") or a network ("10.0.0.0/8"); throws on others.
    explicit AddressRules(const std::vector<std::string>& trustedProxies);

    // The peer, or, when the peer is a trusted proxy, the rightmost X-Forwarded-For address that
    // is not itself a trusted proxy.
    Address clientAddress(const Address& peer, std::string_view forwardedFor) const;
    bool trusted(const Address& address) const;

    // The key a client is rate-limited under: the IPv4 address, or the /64 network of an IPv6
    // address (one subscriber usually holds a whole /64).
    static std::string limitKey(const Address& address);
    // IPv4 addresses mapped into IPv6 become plain IPv4.
    static Address normalise(const Address& address);
    // False for loopback, private, link-local, shared, unspecified, multicast, documentation and
    // other ranges that cannot be placed on a map.
    static bool isPublic(const Address& address);

private:
    std::vector<boost::asio::ip::network_v4> networks4_;
    std::vector<boost::asio::ip::network_v6> networks6_;
};
