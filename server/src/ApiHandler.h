#pragma once
// The API routes, independent of the HTTP transport: validates each request, reads or queues the write, and
// answers once.

#include <boost/asio/ip/address.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AddressRules.h"
#include "ApiError.h"
#include "BoardPages.h"
#include "CommitQueue.h"
#include "FlagStore.h"
#include "GeoLocator.h"
#include "HashQueue.h"
#include "PasswordHasher.h"
#include "Ranking.h"
#include "RateLimiter.h"
#include "ServerConfig.h"
#include "SessionTokens.h"
#include "Storage.h"
#include "WebRoot.h"

// The routes of docs/protocol.md, independent of the HTTP transport. A request is answered
// through `reply` exactly once, from whichever thread finishes it (a network thread, a hash
// worker, or a writer or flusher of the commit queue).
class ApiHandler {
public:
    struct Request {
        std::string method;
        std::string target;
        std::string body;
        std::string authorization;
        std::string forwardedFor;
        // Read only for the web root's files.
        std::string acceptEncoding;
        std::string ifNoneMatch;
        std::string ifModifiedSince;
        boost::asio::ip::address peer;
        // False once the client has closed its connection; empty when the transport cannot tell.
        std::function<bool()> clientWaiting;
    };
    struct Response {
        unsigned status = 200;
        std::string contentType = "application/json";  // none when empty
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
    };
    using Reply = std::function<void(Response)>;

    enum class Route { health, registration, authenticate, event, top, aroundMe, location, flag };

    struct Services {
        const ServerConfig& config;
        Storage& storage;
        CommitQueue& writes;
        Ranking& leaderboard;
        const PasswordHasher& hasher;
        const GeoLocator& geo;
        const FlagStore& flags;
        HashQueue& hashQueue;
        const WebRoot& web;
        // Makes the rate limiter of one budget ("register", "authenticate", "save_player"); when
        // empty, each is this process's own RateLimiter.
        std::function<std::unique_ptr<RateLimiter>(const std::string& name,
                                                   const ServerConfig::RateLimit& limit)>
            makeLimiter = {};
    };

    explicit ApiHandler(Services services);

    void handle(Request request, Reply reply);

    // The route a path names (query already removed); throws 404 NOT_FOUND / UNKNOWN_LEADERBOARD.
    static Route route(std::string_view path);
    // The same, with no value for a path that no route takes.
    static std::optional<Route> findRoute(std::string_view path);
    // What the web root's files carry: the page may run its WebAssembly and talk to its own origin only.
    static constexpr const char* contentSecurityPolicy =
        "default-src 'self'; "
        "script-src 'self' 'wasm-unsafe-eval'; "
        "style-src 'self'; "
        "img-src 'self'; "
        "connect-src 'self'; "
        "object-src 'none'; "
        "base-uri 'none'; "
        "form-action 'none'; "
        "frame-ancestors 'none'";
    static const char* methodOf(Route route);
    static Response errorResponse(const ApiError& error);
    // What UPDATE_VERSION answers before any version data was stored.
    static Storage::VersionData defaultVersion();
    static Response jsonResponse(const nlohmann::json& body);

private:
    void dispatch(Route route, Request& request, std::string_view path, std::string_view query, Reply& reply);
    void registration(Request& request, Reply& reply);
    void authenticate(Request& request, Reply& reply);
    // An event of the signed-in player; a save is answered once it is stored and on the board.
    void event(Request& request, Reply& reply);
    void location(const Request& request, Reply& reply) const;
    // A file of the web root for GET and HEAD; throws 404 NOT_FOUND when there is none.
    void serveFile(const Request& request, std::string_view path, Reply& reply) const;

    // The hash of the request's well-formed session token; throws 401 otherwise.
    static SessionTokens::Hash tokenHash(const Request& request);
    // The signed-in player of a request; throws 401/403 otherwise.
    std::int64_t player(const Request& request) const;
    // Throws 429 RATE_LIMITED when `key` has used its budget; `who` names it in the message.
    static void checkRate(RateLimiter& limiter, const std::string& key, const char* who);
    // Stores a new session for the player and answers it.
    void issueSession(std::int64_t playerId, bool newPlayer, Reply reply);
    // Queues `work` for a hash worker; an exception it throws becomes the reply. Answers 503 at
    // once when the queue is full, and skips the work when the client has gone before it starts.
    void onHashQueue(const Request& request, Reply reply, std::function<void(Reply&)> work);

    Services services_;
    AddressRules addresses_;
    std::unique_ptr<RateLimiter> registerLimiter_;
    std::unique_ptr<RateLimiter> authenticateLimiter_;
    std::unique_ptr<RateLimiter> saveLimiter_;
    BoardPages pages_;
    std::string flagBase_;
};
