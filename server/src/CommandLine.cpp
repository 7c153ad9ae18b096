// Parsing of cascade-server's command line into a subcommand, its arguments and the settings.

#include "CommandLine.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace {

template <class T>
T number(const std::string& option, const std::string& text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw std::invalid_argument(option + " needs a number, not '" + text + "'");
    }
    return value;
}

}  // namespace

const char* CommandLine::usage() {
    return R"(usage: cascade-server [COMMAND] [OPTIONS]

commands:
  run                      serve requests (the default)
  init                     create the database (or bring its schema up to date) and exit;
                           the only command that creates one
  lock USER_NAME           bar a player: sign-in answers LOCKED, its sessions end
  unlock USER_NAME         lift the bar
  set-version [--android V] [--ios V] [--features TEXT]
                           store the version data UPDATE_VERSION answers
  counts                   print the numbers of players, ranked players, locked players, sessions
  reindex                  rebuild the leaderboard in Redis from PostgreSQL (shared store only)

options:
  --config FILE            read settings from a JSON config file first
  --address ADDR           listen address (127.0.0.1)
  --port PORT              listen port (8480; 0 picks a free one)
  --db PATH                SQLite database file (cascade-server.db); init creates it
  --postgres URL           shared store: PostgreSQL (postgresql://USER:PASSWORD@HOST:PORT/DB),
                           with --redis; replaces --db; init creates the schema
  --redis URL              the shared leaderboard and rate limits: redis://[:PASSWORD@]HOST:PORT[/DB]
  --postgres-writers N     shared store: this server's writer connections to PostgreSQL (8)
  --threads N              network threads (4)
  --hash-threads N         password hashing threads (4)
  --tls-cert FILE          PEM certificate chain; with --tls-key, serve HTTPS only
  --tls-key FILE           PEM private key
  --public-url URL         base of the links the server hands out (http://ADDR:PORT)
  --flags DIR              flag picture folder (/usr/share/iso-flags-png-320x240)
  --geoip FILE             IPv4 country database (/usr/share/GeoIP/GeoIP.dat)
  --geoip6 FILE            IPv6 country database (/usr/share/GeoIP/GeoIPv6.dat)
  --web-root DIR           publish the web game in DIR at / (none)
  --trusted-proxy ADDR     address or network whose X-Forwarded-For is believed (repeatable)
  --max-connections N      open connections in total (10000)
  --max-connections-per-address N
                           open connections from one address, trusted proxies aside (256)
  --session-ttl SECONDS    session lifetime (2592000)
  --help                   show this text
)";
}

CommandLine CommandLine::parse(int argc, const char* const* argv) {
    CommandLine line;
    std::vector<std::pair<std::string, std::string>> options;
    std::optional<std::string> configFile;
    bool commandSeen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            line.help = true;
            continue;
        }
        if (arg.rfind("--", 0) == 0) {
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            const std::string value = argv[++i];
            if (arg == "--config") {
                configFile = value;
            } else {
                options.emplace_back(arg, value);
            }
            continue;
        }
        if (!commandSeen) {
            line.command = arg;
            commandSeen = true;
        } else {
            line.arguments.push_back(arg);
        }
    }
    if (configFile) line.config.loadFile(*configFile);
    ServerConfig& config = line.config;
    for (const auto& [option, value] : options) {
        if (option == "--address") {
            config.address = value;
        } else if (option == "--port") {
            config.port = number<unsigned short>(option, value);
        } else if (option == "--db") {
            config.database = value;
        } else if (option == "--postgres") {
            config.postgresUrl = value;
        } else if (option == "--redis") {
            config.redisUrl = value;
        } else if (option == "--postgres-writers") {
            config.postgresWriters = number<unsigned>(option, value);
        } else if (option == "--threads") {
            config.threads = number<unsigned>(option, value);
        } else if (option == "--hash-threads") {
            config.hashThreads = number<unsigned>(option, value);
        } else if (option == "--tls-cert") {
            config.tlsCertificate = value;
        } else if (option == "--tls-key") {
            config.tlsPrivateKey = value;
        } else if (option == "--public-url") {
            config.publicBaseUrl = value;
        } else if (option == "--flags") {
            config.flagFolder = value;
        } else if (option == "--geoip") {
            config.geoipFile = value;
        } else if (option == "--geoip6") {
            config.geoipV6File = value;
        } else if (option == "--web-root") {
            config.webRoot = value;
        } else if (option == "--trusted-proxy") {
            config.trustedProxies.push_back(value);
        } else if (option == "--max-connections") {
            config.maxConnections = number<std::size_t>(option, value);
        } else if (option == "--max-connections-per-address") {
            config.maxConnectionsPerAddress = number<std::size_t>(option, value);
        } else if (option == "--session-ttl") {
            config.sessionTtlSeconds = number<std::int64_t>(option, value);
        } else if (option == "--android") {
            line.version.android = value;
        } else if (option == "--ios") {
            line.version.ios = value;
        } else if (option == "--features") {
            line.version.features = value;
        } else {
            throw std::invalid_argument("unknown option " + option);
        }
    }
    config.check();
    return line;
}
