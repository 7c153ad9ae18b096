#pragma once
// Country look-ups of client addresses in the GeoIP databases, for the location endpoint.

#include <boost/asio/ip/address.hpp>
#include <optional>
#include <string>

typedef struct GeoIPTag GeoIP;

// Country look-ups in the legacy GeoIP databases (IPv4 and IPv6 files), read from the files.
// Thread-safe: look-ups keep their state on the caller's stack and read with pread().
class GeoLocator {
public:
    struct Place {
        std::string countryCode;  // upper case, two letters
        std::string countryName;  // English, UTF-8
    };

    // An empty path leaves that address family unplaced; a path that cannot be opened throws.
    GeoLocator(const std::string& v4File, const std::string& v6File);
    GeoLocator(const GeoLocator&) = delete;
    GeoLocator& operator=(const GeoLocator&) = delete;
    ~GeoLocator();

    std::optional<Place> locate(const boost::asio::ip::address& address) const;

private:
    std::optional<Place> place(GeoIP* db, int id) const;

    GeoIP* v4_ = nullptr;
    GeoIP* v6_ = nullptr;
};
