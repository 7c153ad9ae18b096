// Every setting of cascade-server with its default, read from the config file and the command line.

#include "ServerConfig.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

using nlohmann::json;

// Turns the JSON library's exception into the std::invalid_argument that the rest of the loading
// and check() throw, and adds the name of the key. Nested settings pass their full path, such as
// argon2.passes.
template <class T>
T get(const json& value, const std::string& key) {
    try {
        return value.get<T>();
    } catch (const json::exception&) {
        throw std::invalid_argument("config: " + key + " has the wrong type");
    }
}

// Starts from a fresh RateLimit, and the caller assigns the result whole. A file that gives only
// burst therefore gets per_minute from RateLimit's own initial value, not from what the setting
// held before.
ServerConfig::RateLimit rateLimit(const json& value, const std::string& key) {
    if (!value.is_object()) throw std::invalid_argument("config: " + key + " must be an object");
    ServerConfig::RateLimit limit;
    for (const auto& [name, item] : value.items()) {
        if (name == "per_minute") {
            limit.perMinute = get<double>(item, key + ".per_minute");
        } else if (name == "burst") {
            limit.burst = get<double>(item, key + ".burst");
        } else {
            // Unknown names are errors at each level of the file, so a misspelt setting stops the
            // load instead of being ignored.
            throw std::invalid_argument("config: unknown key " + key + "." + name);
        }
    }
    return limit;
}

}  // namespace

// Assigns only the settings the file names; the others keep the value they had before the call.
// Members are set as the loop reaches them, so a throw halfway leaves the earlier ones changed.
// Rules that span several settings are left to check().
void ServerConfig::loadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::invalid_argument("config: cannot read " + path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const json root = json::parse(text, nullptr, false, true);
    if (root.is_discarded() || !root.is_object()) {
        throw std::invalid_argument("config: " + path + " is not a JSON object");
    }
    for (const auto& [key, value] : root.items()) {
        if (key == "address") {
            address = get<std::string>(value, key);
        } else if (key == "port") {
            port = get<unsigned short>(value, key);
        } else if (key == "database") {
            database = get<std::string>(value, key);
        } else if (key == "postgres_url") {
            postgresUrl = get<std::string>(value, key);
        } else if (key == "redis_url") {
            redisUrl = get<std::string>(value, key);
        } else if (key == "postgres_writers") {
            postgresWriters = get<unsigned>(value, key);
        } else if (key == "threads") {
            threads = get<unsigned>(value, key);
        } else if (key == "hash_threads") {
            hashThreads = get<unsigned>(value, key);
        } else if (key == "hash_queue_limit") {
            hashQueueLimit = get<std::size_t>(value, key);
        } else if (key == "tls_certificate") {
            tlsCertificate = get<std::string>(value, key);
        } else if (key == "tls_private_key") {
            tlsPrivateKey = get<std::string>(value, key);
        } else if (key == "public_base_url") {
            publicBaseUrl = get<std::string>(value, key);
        } else if (key == "flag_folder") {
            flagFolder = get<std::string>(value, key);
        } else if (key == "geoip_file") {
            geoipFile = get<std::string>(value, key);
        } else if (key == "geoip_v6_file") {
            geoipV6File = get<std::string>(value, key);
        } else if (key == "web_root") {
            webRoot = get<std::string>(value, key);
        } else if (key == "trusted_proxies") {
            // Needs an array of strings even for a single entry, and replaces the list rather than
            // adding to it.
            trustedProxies = get<std::vector<std::string>>(value, key);
        } else if (key == "max_connections") {
            maxConnections = get<std::size_t>(value, key);
        } else if (key == "max_connections_per_address") {
            maxConnectionsPerAddress = get<std::size_t>(value, key);
        } else if (key == "session_ttl_seconds") {
            sessionTtlSeconds = get<std::int64_t>(value, key);
        } else if (key == "rate_limits") {
            // The type is tested before the loop because items() would also walk an array, with
            // "0", "1" and so on as its keys, and the error would then name an unknown key instead
            // of the wrong type.
            if (!value.is_object()) throw std::invalid_argument("config: rate_limits must be an object");
            // Limits the file leaves out keep their earlier values; one that is named is replaced
            // as described at rateLimit().
            for (const auto& [name, limit] : value.items()) {
                if (name == "register") {
                    registerLimit = rateLimit(limit, "rate_limits.register");
                } else if (name == "authenticate") {
                    authenticateLimit = rateLimit(limit, "rate_limits.authenticate");
                } else if (name == "save_player") {
                    saveLimit = rateLimit(limit, "rate_limits.save_player");
                } else {
                    throw std::invalid_argument("config: unknown key rate_limits." + name);
                }
            }
        } else if (key == "argon2") {
            if (!value.is_object()) throw std::invalid_argument("config: argon2 must be an object");
            for (const auto& [name, item] : value.items()) {
                if (name == "passes") {
                    argon2Passes = get<unsigned long long>(item, "argon2.passes");
                } else if (name == "memory_mib") {
                    argon2MemoryMiB = get<std::size_t>(item, "argon2.memory_mib");
                } else {
                    throw std::invalid_argument("config: unknown key argon2." + name);
                }
            }
        } else if (key == "version") {
            // Each of the three texts is set on its own. One that is left out stays unset, which
            // applyTo() tells apart from one given as an empty string.
            if (!value.is_object()) throw std::invalid_argument("config: version must be an object");
            for (const auto& [name, item] : value.items()) {
                if (name == "nowVersionAndroid") {
                    version.android = get<std::string>(item, "version.nowVersionAndroid");
                } else if (name == "nowVersionIOS") {
                    version.ios = get<std::string>(item, "version.nowVersionIOS");
                } else if (name == "newFeatures") {
                    version.features = get<std::string>(item, "version.newFeatures");
                } else {
                    throw std::invalid_argument("config: unknown key version." + name);
                }
            }
        } else {
            throw std::invalid_argument("config: unknown key " + key);
        }
    }
}

// Lays the configured texts over `data`, which is taken by value and handed back, so the caller's
// copy is untouched. With only nowVersionIOS in the file, ios is replaced while android and
// features come through as they were. An empty string that was given still replaces the old text.
Storage::VersionData ServerConfig::VersionUpdate::applyTo(Storage::VersionData data) const {
    if (android) data.android = *android;
    if (ios) data.ios = *ios;
    if (features) data.features = *features;
    return data;
}

// A configured public_base_url wins; otherwise the URL is built from the listening address, the
// port and whether TLS is on.
std::string ServerConfig::baseUrl() const {
    std::string base = publicBaseUrl;
    if (base.empty()) {
        // Only an IPv6 address holds a colon. In a URL it needs square brackets, or its last group
        // could not be told from the port.
        const bool v6 = address.find(':') != std::string::npos;
        base = std::string(tls() ? "https://" : "http://") + (v6 ? "[" + address + "]" : address) + ":" +
               std::to_string(port);
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Carries no trailing slash, however many the setting had, so a path that starts with one can
    // be appended directly.
    return base;
}

// Tests the settings as they stand at the time of the call, so it belongs after the last source
// that can change them. It changes nothing and throws at the first rule broken.
void ServerConfig::check() const {
    // Comparing the two empty() results refuses exactly the half-set case: both empty means no
    // TLS, both given means TLS.
    if (tlsCertificate.empty() != tlsPrivateKey.empty()) {
        throw std::invalid_argument("TLS needs both a certificate and a private key");
    }
    // The same pairing: both URLs or neither. Either one alone is refused.
    if (postgresUrl.empty() != redisUrl.empty()) {
        throw std::invalid_argument("a shared store needs both a PostgreSQL URL and a Redis URL");
    }
    // A pool with no threads would never run the work given to it, so zero is refused here rather
    // than showing up later as requests that hang.
    if (threads == 0 || hashThreads == 0) throw std::invalid_argument("thread counts must be at least 1");
    if (postgresWriters == 0) throw std::invalid_argument("postgres_writers must be at least 1");
    if (maxConnections == 0 || maxConnectionsPerAddress == 0) {
        throw std::invalid_argument("connection caps must be at least 1");
    }
    if (hashQueueLimit == 0) throw std::invalid_argument("hash_queue_limit must be at least 1");
    // This setting is signed, so negative values have to be refused along with zero.
    if (sessionTtlSeconds <= 0) throw std::invalid_argument("session_ttl_seconds must be positive");
}
