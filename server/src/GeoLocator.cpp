// Country look-ups of client addresses in the GeoIP databases, for the location endpoint.

#include "GeoLocator.h"

#include <GeoIP.h>

#include <cstring>
#include <stdexcept>

#include "AddressRules.h"

namespace {

GeoIP* openDatabase(const std::string& path) {
    if (path.empty()) return nullptr;
    // Read from the file at each look-up (some 30 small reads, a few microseconds) rather than
    // copied into memory, where the two files would take 10 MiB for an occasional request.
    GeoIP* db = GeoIP_open(path.c_str(), GEOIP_STANDARD | GEOIP_SILENCE);
    if (db == nullptr) throw std::runtime_error("cannot open GeoIP database " + path);
    GeoIP_set_charset(db, GEOIP_CHARSET_UTF8);
    return db;
}

}  // namespace

GeoLocator::GeoLocator(const std::string& v4File, const std::string& v6File) {
    v4_ = openDatabase(v4File);
    try {
        v6_ = openDatabase(v6File);
    } catch (...) {
        if (v4_ != nullptr) GeoIP_delete(v4_);
        throw;
    }
}

GeoLocator::~GeoLocator() {
    if (v4_ != nullptr) GeoIP_delete(v4_);
    if (v6_ != nullptr) GeoIP_delete(v6_);
}

std::optional<GeoLocator::Place> GeoLocator::place(GeoIP* db, int id) const {
    if (id <= 0) return std::nullopt;
    const char* code = GeoIP_code_by_id(id);
    const char* name = GeoIP_country_name_by_id(db, id);
    if (code == nullptr || name == nullptr || std::strlen(code) != 2) return std::nullopt;
    // Anonymous proxies, satellite providers and "other" are not places.
    for (const char* none : {"A1", "A2", "O1", "--"}) {
        if (std::strcmp(code, none) == 0) return std::nullopt;
    }
    return Place{code, name};
}

std::optional<GeoLocator::Place> GeoLocator::locate(const boost::asio::ip::address& raw) const {
    const auto address = AddressRules::normalise(raw);
    GeoIPLookup lookup{};
    if (address.is_v4()) {
        if (v4_ == nullptr) return std::nullopt;
        return place(v4_, GeoIP_id_by_ipnum_gl(v4_, address.to_v4().to_uint(), &lookup));
    }
    if (v6_ == nullptr) return std::nullopt;
    geoipv6_t ipnum;
    const auto bytes = address.to_v6().to_bytes();
    std::memcpy(&ipnum, bytes.data(), sizeof ipnum);
    return place(v6_, GeoIP_id_by_ipnum_v6_gl(v6_, ipnum, &lookup));
}
