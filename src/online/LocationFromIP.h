#pragma once
// The player's location, looked up once per creation of the menu from the geolocation endpoint and kept in
// the stored settings "country", "city", "flag" (a flag file name) and "info-user" (the raw answer).
#include <string>

#include "platform/Routine.h"

namespace cascade {

class LocationFromIP {
public:
    // Build settings: the geolocation endpoint and the flag folder link (ending in "/").
    static inline std::string url = "http://127.0.0.1:8480/location";
    static inline std::string FlagLink = "http://127.0.0.1:8480/flags/";
    static constexpr const char* kDefaultFlag = "vn.png";
    static std::string flagVN() { return FlagLink + kDefaultFlag; }

    // Writes the defaults ("Earth", "Ruins ", vn.png) when no country is stored; returns the stored country.
    static std::string Location();
    // The lookup, as a timed routine. Only a 2xx JSON object is a location: anything else stores nothing.
    // The fields are stored one by one ("country_name", "flag", "city"); the first missing one ends the
    // lookup and the rest keep their values. A flag link whose last part is not a safe file name stores no
    // flag and ends the lookup too.
    static Routine RequestLocation();
};

}  // namespace cascade
