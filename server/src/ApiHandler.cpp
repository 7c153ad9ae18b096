// The API routes, independent of the HTTP transport: validates each request, reads or queues the write, and
// answers once.

#include "ApiHandler.h"

#include <cctype>
#include <chrono>
#include <memory>
#include <utility>

#include "Logger.h"
#include "RequestValidator.h"
#include "SessionTokens.h"

namespace {

using nlohmann::json;

// Seconds on the wall clock, the same scale as a session's expiresAt.
std::int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The answer when the commit queue reports committed == false. storageGone() below covers the
// other case, a store that cannot be reached.
ApiError unavailable() {
    return ApiError(503, "UNAVAILABLE", "the change could not be stored; nothing was changed");
}

// This answer and the two after it are shared by player(), which checks before a request is
// served, and by event(), which may learn the same facts from the save itself. Keeping them here
// gives the client one answer whichever path found the problem.
ApiError noSession() {
    return ApiError(401, "INVALID_TOKEN", "the token belongs to no session");
}

ApiError sessionExpired() {
    return ApiError(401, "TOKEN_EXPIRED", "the session has expired; sign in again");
}

ApiError accountLocked() {
    return ApiError(403, "LOCKED", "the account is locked");
}

// Returns a finished response and not an ApiError, because its callers are catch blocks and
// callbacks, where no handler further out would turn a throw into an answer.
ApiHandler::Response storageGone() {
    return ApiHandler::errorResponse(ApiError(503, "UNAVAILABLE", "the server's database is unavailable"));
}

// The exception's text goes only to the log; the client gets a fixed message.
ApiHandler::Response internalError(const std::exception& error) {
    Logger::line(std::string("internal error: ") + error.what());
    return ApiHandler::errorResponse(ApiError(500, "INTERNAL", "the server failed to answer"));
}

std::unique_ptr<RateLimiter> limiter(const ApiHandler::Services& services, const std::string& name,
                                     const ServerConfig::RateLimit& limit) {
    // Without a factory each limiter lives in this process, so its counts are neither shared with
    // other servers nor kept over a restart.
    if (services.makeLimiter) return services.makeLimiter(name, limit);
    return std::make_unique<RateLimiter>(limit.perMinute, limit.burst);
}

// The answer to a top or around-me request holding `entries`.
std::string pageBody(const std::vector<Ranking::Entry>& entries) {
    json data = json::array();
    // userId is sent as text, since JSON readers that hold numbers as doubles would round ids
    // above 2^53. With no entries the result is {"data":[]}.
    for (const auto& entry : entries) {
        data.push_back({{"rank", entry.rank},
                        {"userId", std::to_string(entry.item.userId)},
                        {"XU", entry.item.xu},
                        {"NAME", entry.item.name},
                        {"city", entry.item.city},
                        {"country", entry.item.country}});
    }
    return ApiHandler::jsonResponse({{"data", std::move(data)}}).body;
}

// `prefix` must be given in lower case, because only `text` is lowered. The cast to unsigned char
// is needed because std::tolower is undefined for negative char values, which bytes above 0x7f can
// be.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

// The initialisers read services_ and not the parameter, which has been moved from. Members are
// initialised in the order the class declares them, so services_ has to be declared ahead of those
// that use it.
ApiHandler::ApiHandler(Services services)
    : services_(std::move(services)),
      addresses_(services_.config.trustedProxies),
      registerLimiter_(limiter(services_, "register", services_.config.registerLimit)),
      authenticateLimiter_(limiter(services_, "authenticate", services_.config.authenticateLimit)),
      saveLimiter_(limiter(services_, "save_player", services_.config.saveLimit)),
      pages_(services_.leaderboard),
      flagBase_(services_.config.baseUrl() + "/flags/") {}

// Empty texts: a game must not be offered an update that no operator announced.
Storage::VersionData ApiHandler::defaultVersion() {
    return {"", "", ""};
}

// Turns every refusal into the same JSON form. The Retry-After header appears only when a delay
// was set, since 0 means none.
ApiHandler::Response ApiHandler::errorResponse(const ApiError& error) {
    Response response{error.status(), "application/json", error.body(), {}};
    if (error.retryAfter() > 0)
        response.headers.emplace_back("Retry-After", std::to_string(error.retryAfter()));
    return response;
}

ApiHandler::Response ApiHandler::jsonResponse(const json& body) {
    // With the `replace` handler, bytes that are not valid UTF-8, for instance in a player's name,
    // become U+FFFD; the default handler would throw and turn the whole answer into an error.
    return Response{200, "application/json", body.dump(-1, ' ', false, json::error_handler_t::replace), {}};
}

// For callers that need a route: a path that findRoute does not know becomes a 404 here, whereas
// handle() goes on to the web root's files.
ApiHandler::Route ApiHandler::route(std::string_view path) {
    if (const auto found = findRoute(path)) return *found;
    throw ApiError(404, "NOT_FOUND", "no such route");
}

// Has three results: a route, nothing (handle() then tries the web root), or a thrown 404.
// "/leaderboards/ABC/top" splits into code "ABC" and list "top" and throws, as the list exists but
// the board does not. "/leaderboards/ABC/other" and "/leaderboards//top" give nothing.
std::optional<ApiHandler::Route> ApiHandler::findRoute(std::string_view path) {
    if (path == "/health") return Route::health;
    if (path == "/auth/register") return Route::registration;
    if (path == "/auth/authenticate") return Route::authenticate;
    if (path == "/event") return Route::event;
    if (path == "/location") return Route::location;
    // 7 is the length of "/flags/"; dispatch() cuts off the same number of characters to get the
    // file name.
    if (path.substr(0, 7) == "/flags/") return Route::flag;
    constexpr std::string_view boards = "/leaderboards/";
    if (path.substr(0, boards.size()) == boards) {
        const auto rest = path.substr(boards.size());
        const auto slash = rest.find('/');
        if (slash != std::string_view::npos && slash > 0) {
            const auto code = rest.substr(0, slash);
            const auto list = rest.substr(slash + 1);
            if (list == "top" || list == "around-me") {
                if (code != "LEADERBOARD")
                    throw ApiError(404, "UNKNOWN_LEADERBOARD", "no leaderboard has that short code");
                return list == "top" ? Route::top : Route::aroundMe;
            }
        }
    }
    return std::nullopt;
}

// Each API route has exactly one method, which handle() compares as text, so HEAD on a GET route
// is answered with 405. A new POST route has to be listed here or it will answer only GET.
const char* ApiHandler::methodOf(Route route) {
    switch (route) {
        case Route::registration:
        case Route::authenticate:
        case Route::event:
            return "POST";
        default:
            return "GET";
    }
}

// Owns the reply and lends it by reference to the handlers. A handler that answers later moves it
// out; one that throws must do so before that move, because the catch blocks here still answer
// through the same object. That is what keeps it to one answer per request.
void ApiHandler::handle(Request request, Reply reply) {
    try {
        // Without a '?' the position is npos, and substr(0, npos) is the whole target. `path` and
        // `query` are views into request.target, so they are valid only as long as the request is.
        const auto mark = request.target.find('?');
        const std::string_view target = request.target;
        const auto path = target.substr(0, mark);
        const auto query = mark == std::string_view::npos ? std::string_view{} : target.substr(mark + 1);
        // The API's routes come first: a file of the web root never hides one.
        const auto routed = findRoute(path);
        if (!routed) {
            serveFile(request, path, reply);
            return;
        }
        const Route found = *routed;
        if (request.method != methodOf(found)) {
            auto response = errorResponse(ApiError(
                405, "METHOD_NOT_ALLOWED", "this route answers only " + std::string(methodOf(found))));
            // HTTP requires a 405 to name the permitted methods in Allow.
            response.headers.emplace_back("Allow", methodOf(found));
            reply(std::move(response));
            return;
        }
        dispatch(found, request, path, query, reply);
    } catch (const ApiError& error) {
        reply(errorResponse(error));
    } catch (const Storage::Unavailable&) {
        reply(storageGone());
    } catch (const std::exception& error) {
        reply(internalError(error));
    }
}

void ApiHandler::dispatch(Route found, Request& request, std::string_view path, std::string_view query,
                          Reply& reply) {
    switch (found) {
        // Answered without touching the store, so it shows that the process is serving and not
        // that the database is up.
        case Route::health:
            reply(jsonResponse({{"status", "ok"}}));
            return;
        case Route::registration:
            registration(request, reply);
            return;
        case Route::authenticate:
            authenticate(request, reply);
            return;
        case Route::event:
            event(request, reply);
            return;
        case Route::top:
        case Route::aroundMe: {
            // The session is checked before the query, so a bad token gets its 401 even when the
            // count is wrong too. The top list needs a valid session as well, though it does not
            // use the player's id.
            const std::int64_t me = player(request);
            const std::size_t count = RequestValidator::count(query);
            BoardPages::Body body;
            if (found == Route::top) {
                body = pages_.top(count, pageBody);
            } else {
                // An empty result means that the board does not hold this player, which is
                // different from an empty page.
                auto around = pages_.aroundMe(me, count, pageBody);
                if (!around)
                    throw ApiError(404, "NOT_RANKED", "the player has no score on the leaderboard yet");
                body = std::move(*around);
            }
            reply(Response{200, "application/json", *body, {}});
            return;
        }
        case Route::location:
            location(request, reply);
            return;
        case Route::flag: {
            // "/flags/vn.png" is looked up as "vn.png". Flags need no token, and clients may cache
            // them for 86400 seconds, one day.
            const std::string* png = services_.flags.find(path.substr(7));
            if (png == nullptr) throw ApiError(404, "NOT_FOUND", "no such flag");
            reply(Response{200, "image/png", *png, {{"Cache-Control", "public, max-age=86400"}}});
            return;
        }
    }
}

// Reached only for paths that findRoute did not claim. A missing file gives the same 404 as an
// unknown route.
void ApiHandler::serveFile(const Request& request, std::string_view path, Reply& reply) const {
    const WebRoot::File* file = services_.web.find(path);
    if (file == nullptr) throw ApiError(404, "NOT_FOUND", "no such route");
    if (request.method != "GET" && request.method != "HEAD") {
        auto response = errorResponse(ApiError(405, "METHOD_NOT_ALLOWED", "files answer only GET and HEAD"));
        response.headers.emplace_back("Allow", "GET, HEAD");
        reply(std::move(response));
        return;
    }
    // bodyFor picks the form of the file for the client's Accept-Encoding and names it in
    // `coding`; an empty text means that no Content-Encoding is sent. The entity tag below belongs
    // to the chosen form.
    const char* coding = "";
    const WebRoot::Body& body = file->bodyFor(request.acceptEncoding, coding);
    Response response{200, file->contentType, {}, {}};
    response.headers = {{"ETag", body.etag},
                        {"Last-Modified", WebRoot::httpDate(file->modified)},
                        {"Cache-Control", file->cacheControl},
                        {"Content-Security-Policy", contentSecurityPolicy},
                        {"X-Content-Type-Options", "nosniff"}};
    // Sent with the plain form and with a 304 as well: a shared cache has to know that the answer
    // depends on Accept-Encoding even when this client got the uncompressed bytes.
    if (file->compressed()) response.headers.emplace_back("Vary", "Accept-Encoding");
    // If-Modified-Since counts only when the client sent no entity tag.
    bool unchanged = false;
    // A tag that does not match settles the question: the file is sent in full even if its date
    // would have counted as unchanged. When no date can be read from If-Modified-Since,
    // `unchanged` stays false.
    if (!request.ifNoneMatch.empty()) {
        unchanged = WebRoot::etagMatches(request.ifNoneMatch, body.etag);
    } else if (const auto since = WebRoot::parseHttpDate(request.ifModifiedSince)) {
        unchanged = file->modified <= *since;
    }
    if (unchanged) {
        // A 304 carries the headers gathered so far but no body, so the content type is dropped
        // and Content-Encoding is never added.
        response.status = 304;
        response.contentType.clear();
    } else {
        if (*coding != '\0') response.headers.emplace_back("Content-Encoding", coding);
        response.body = body.bytes;
    }
    reply(std::move(response));
}

// acquire() returns 0 when the attempt is admitted and otherwise the seconds to wait. A result of
// 12 becomes a 429 that says "retry in 12 s" and carries Retry-After: 12.
void ApiHandler::checkRate(RateLimiter& limiter, const std::string& key, const char* who) {
    const unsigned wait = limiter.acquire(key, RateLimiter::Clock::now());
    if (wait == 0) return;
    throw ApiError(429, "RATE_LIMITED",
                   std::string("too many attempts from ") + who + "; retry in " + std::to_string(wait) + " s")
        .withRetryAfter(wait);
}

// Checks from the cheapest up: header present, Bearer scheme, token shape, and only then the hash.
// A malformed token is therefore refused without a query, and the store is only ever asked about
// hashes.
SessionTokens::Hash ApiHandler::tokenHash(const Request& request) {
    std::string_view header = request.authorization;
    if (header.empty()) throw ApiError(401, "MISSING_TOKEN", "an Authorization: Bearer header is required");
    if (!startsWithIgnoringCase(header, "bearer ")) {
        throw ApiError(401, "INVALID_TOKEN", "the Authorization header must use the Bearer scheme");
    }
    // 7 is the length of "bearer " with its space; further spaces around the token are tolerated.
    header.remove_prefix(7);
    while (!header.empty() && header.front() == ' ') header.remove_prefix(1);
    while (!header.empty() && header.back() == ' ') header.remove_suffix(1);
    if (!SessionTokens::wellFormed(header)) throw ApiError(401, "INVALID_TOKEN", "the token is malformed");
    return SessionTokens::hash(header);
}

// The order decides which error a client sees: unknown token, then expired, then locked. A session
// ends in the very second of expiresAt, so with expiresAt 1000 it is refused at 1000 and accepted
// at 999.
std::int64_t ApiHandler::player(const Request& request) const {
    const auto session = services_.storage.findSession(tokenHash(request));
    if (!session) throw noSession();
    if (session->expiresAt <= unixNow()) throw sessionExpired();
    if (session->locked) throw accountLocked();
    return session->playerId;
}

// Moves password work off the calling thread. `work` receives the reply by reference and may move
// it out to answer later; if it throws, it has to do so before that, or the catch blocks have
// nothing left to answer with.
void ApiHandler::onHashQueue(const Request& request, Reply reply, std::function<void(Reply&)> work) {
    // The job and its fallbacks share one reply; exactly one of them answers.
    auto shared = std::make_shared<Reply>(std::move(reply));
    // The three parts are the test whether the client still waits, the work itself, and the answer
    // for a job given up because the client has gone. A request without a clientWaiting function
    // counts as waiting.
    HashQueue::Job job{
        [waiting = request.clientWaiting] { return !waiting || waiting(); },
        [shared, work = std::move(work)] {
            // The job runs outside handle()'s try block, so the same mapping from exceptions to
            // answers is repeated here.
            try {
                work(*shared);
            } catch (const ApiError& error) {
                (*shared)(errorResponse(error));
            } catch (const Storage::Unavailable&) {
                (*shared)(storageGone());
            } catch (const std::exception& error) {
                (*shared)(internalError(error));
            }
        },
        [shared] {
            (*shared)(errorResponse(ApiError(503, "UNAVAILABLE", "the client closed the connection")));
        }};
    // A refused job is not run, so the reply is still unused and answers with a 503 and a
    // one-second Retry-After.
    if (!services_.hashQueue.submit(std::move(job))) {
        (*shared)(
            errorResponse(ApiError(503, "UNAVAILABLE", "the server is busy checking passwords; retry in 1 s")
                              .withRetryAfter(1)));
    }
}

// Generates a token, stores only its hash, and hands the token itself to the client once the
// session is committed. A token whose session was not stored is never sent out.
void ApiHandler::issueSession(std::int64_t playerId, bool newPlayer, Reply reply) {
    auto token = std::make_shared<std::string>(SessionTokens::generate());
    const auto hash = SessionTokens::hash(*token);
    const std::int64_t now = unixNow();
    // Fixed before the write is queued, so the stored time and the one in the answer are the same:
    // now 1000 with a lifetime of 3600 gives 4600.
    const std::int64_t expiresAt = now + services_.config.sessionTtlSeconds;
    services_.writes.submit(
        [hash, playerId, expiresAt, now](Storage& storage) {
            // Writes through the store passed in, not services_.storage: the queue can have
            // several writer connections, and the write must go into the batch of the one that
            // runs it.
            storage.createSession(hash, playerId, expiresAt, now);
        },
        [token, playerId, expiresAt, newPlayer, reply = std::move(reply)](bool committed) {
            if (!committed) {
                reply(errorResponse(unavailable()));
                return;
            }
            json body = {
                {"userId", std::to_string(playerId)}, {"authToken", *token}, {"expiresAt", expiresAt}};
            if (newPlayer) body["newPlayer"] = true;
            reply(jsonResponse(body));
        });
}

void ApiHandler::registration(Request& request, Reply& reply) {
    // Counted before the body is looked at, so malformed attempts use up the allowance too. The
    // key is the address or /64 of the client, not of a trusted proxy in front of it.
    checkRate(*registerLimiter_,
              AddressRules::limitKey(addresses_.clientAddress(request.peer, request.forwardedFor)),
              "this address");
    auto form =
        std::make_shared<RequestValidator::Registration>(RequestValidator::registration(request.body));
    // An early look-up that spares the costly hash when the name is already in use. It does not
    // settle the matter, since two requests for one name can both pass it; createAccount in the
    // queued write decides.
    if (services_.storage.findAccount(form->userName))
        throw ApiError(409, "TAKEN", "that user name has an account", "userName");
    onHashQueue(request, std::move(reply), [this, form](Reply& reply) {
        // Hashed here on the hash queue and not in the write below, so a commit batch is never
        // held up by it.
        auto hash = services_.hasher.hash(form->password);
        // Carries the result from the write to the callback. An empty id after a commit means that
        // the name was taken in the meantime.
        struct Outcome {
            std::optional<std::int64_t> id;
        };
        auto outcome = std::make_shared<Outcome>();
        const std::int64_t now = unixNow();
        auto token = std::make_shared<std::string>(SessionTokens::generate());
        const auto tokenHash = SessionTokens::hash(*token);
        const std::int64_t expiresAt = now + services_.config.sessionTtlSeconds;
        services_.writes.submit(
            [form, hash = std::move(hash), outcome, tokenHash, expiresAt, now](Storage& storage) {
                // Account and first session are queued as one piece of work, so a single commit
                // result covers both. With no id there is no player to sign in, and the session is
                // skipped.
                outcome->id = storage.createAccount(form->userName, form->displayName, hash, now);
                if (outcome->id) storage.createSession(tokenHash, *outcome->id, expiresAt, now);
            },
            [outcome, token, expiresAt, reply = std::move(reply)](bool committed) {
                // The commit is tested first, because an id set by a write that was not committed
                // means nothing. Only then does an empty id become the 409.
                if (!committed) {
                    reply(errorResponse(unavailable()));
                } else if (!outcome->id) {
                    reply(errorResponse(ApiError(409, "TAKEN", "that user name has an account", "userName")));
                } else {
                    reply(jsonResponse({{"userId", std::to_string(*outcome->id)},
                                        {"authToken", *token},
                                        {"expiresAt", expiresAt},
                                        {"newPlayer", true}}));
                }
            });
    });
}

void ApiHandler::authenticate(Request& request, Reply& reply) {
    checkRate(*authenticateLimiter_,
              AddressRules::limitKey(addresses_.clientAddress(request.peer, request.forwardedFor)),
              "this address");
    auto form = std::make_shared<RequestValidator::SignIn>(RequestValidator::signIn(request.body));
    // Looked up before queueing, so the job works on the account as it was then. The optional is
    // kept even when empty, because an unknown name has to go through the queue as well.
    auto account =
        std::make_shared<std::optional<Storage::Account>>(services_.storage.findAccount(form->userName));
    onHashQueue(request, std::move(reply), [this, form, account](Reply& reply) {
        const ApiError unrecognised(401, "UNRECOGNISED", "unknown user name or wrong password");
        // An unknown name takes the same route as a wrong password: through the queue, through the
        // hasher, and to the same 401.
        if (!account->has_value()) {
            services_.hasher.verifyNothing(form->password);
            throw unrecognised;
        }
        if (!services_.hasher.verify((*account)->passwordHash, form->password)) throw unrecognised;
        // Tested after the password, so only someone who knows it learns that the account is
        // locked.
        if ((*account)->locked) throw ApiError(403, "LOCKED", "the account is locked");
        // The reply is moved out here, so this has to remain the last step of the job.
        issueSession((*account)->id, false, std::move(reply));
    });
}

void ApiHandler::event(Request& request, Reply& reply) {
    // A save on a store that checks the session in the save's own statement is spared the token's
    // look-up here, unless the per-player save limit needs the player first. Either way the checks
    // answer in their order: the token, then the body, then the limit.
    const bool limited = services_.config.saveLimit.perMinute > 0;
    // A missing or malformed token fails here, before the body is read. The hash is kept because
    // the save may pass it to the store.
    const auto hash = tokenHash(request);
    // Empty means not looked up yet, not unknown; an unknown player makes player() throw.
    std::optional<std::int64_t> playerId;
    if (!services_.storage.checksSessionsInSaves() || limited) playerId = player(request);
    // Looks the player up at most once, whichever branch asks first, and throws if the session is
    // not valid.
    const auto knownPlayer = [&] {
        if (!playerId) playerId = player(request);
        return *playerId;
    };
    RequestValidator::Event form;
    try {
        form = RequestValidator::event(request.body);
    } catch (const ApiError&) {
        // A bad token has to win over a bad body. If the session is invalid, this call throws its
        // own error; otherwise the bare throw passes on the one from the validator.
        knownPlayer();
        throw;
    }
    switch (form.key) {
        // Needs a valid session but stores nothing; the answer is an empty scriptData object.
        case RequestValidator::EventKey::fixGame:
            knownPlayer();
            reply(jsonResponse({{"scriptData", json::object()}}));
            return;
        case RequestValidator::EventKey::updateVersion: {
            knownPlayer();
            // Until an operator has set version data, the three fields come from defaultVersion()
            // and are empty.
            const auto version = services_.storage.versionData(defaultVersion());
            reply(jsonResponse({{"scriptData",
                                 {{"nowVersionAndroid", version.android},
                                  {"nowVersionIOS", version.ios},
                                  {"newFeatures", version.features}}}}));
            return;
        }
        // The one event that writes; it leaves the switch and continues below.
        case RequestValidator::EventKey::savePlayer:
            break;
    }
    // The id is missing only when the store checks sessions itself and no save limit is
    // configured, so no configured limit is skipped.
    if (playerId) checkRate(*saveLimiter_, std::to_string(*playerId), "this player");
    const auto client = addresses_.clientAddress(request.peer, request.forwardedFor);
    // Stays empty when the client's address is not public or cannot be placed; the score is saved
    // all the same.
    std::string country;
    if (AddressRules::isPublic(client)) {
        if (const auto place = services_.geo.locate(client)) country = place->countryName;
    }
    // Shared by the queued write and its callback. The outcome starts as `stored` because plain
    // storeScore has none to report; storeScoreForSession is handed the field to set.
    struct Save {
        Storage::Score score;
        Storage::SessionSave outcome = Storage::SessionSave::stored;
    };
    // The 0 stands for a player not looked up yet. It occurs only when the write goes through
    // storeScoreForSession, which gets the token's hash to find the session by.
    auto save = std::make_shared<Save>(Save{Storage::Score{
        playerId.value_or(0), form.xu, services_.leaderboard.nextSeq(), form.name, "", std::move(country)}});
    const std::int64_t now = unixNow();
    CommitQueue::Work work;
    // A store that checks sessions in saves gets the token's hash and judges the session at write
    // time. With the other kind, player() has already accepted it above, so the plain write is
    // enough.
    if (services_.storage.checksSessionsInSaves()) {
        work = [save, hash, now](Storage& storage) {
            storage.storeScoreForSession(hash, save->score, save->outcome, now);
        };
    } else {
        work = [save, now](Storage& storage) { storage.storeScore(save->score, now); };
    }
    // The lambda is mutable because it moves the reply on into the leaderboard callback; without
    // that keyword the captured reply would be const.
    services_.writes.submit(std::move(work), [this, save, reply = std::move(reply)](bool committed) mutable {
        if (!committed) {
            reply(errorResponse(unavailable()));
            return;
        }
        // A commit does not yet mean that the score was accepted: the batch can succeed while the
        // store refused this save because of its session. Each refusal gets the same answer that
        // player() would have given.
        switch (save->outcome) {
            case Storage::SessionSave::unknownToken:
                reply(errorResponse(noSession()));
                return;
            case Storage::SessionSave::expired:
                reply(errorResponse(sessionExpired()));
                return;
            case Storage::SessionSave::locked:
                reply(errorResponse(accountLocked()));
                return;
            // After a commit the outcome must be decided, so this case is logged and answered as
            // an internal error.
            case Storage::SessionSave::pending:
                reply(internalError(std::logic_error("a committed save left no outcome")));
                return;
            case Storage::SessionSave::stored:
                break;
        }
        // The score reaches the board only after the commit, so the ranking never shows a save
        // that the store did not keep. The client is answered once the board gives a rank; without
        // one it gets a 503, although the score is already stored.
        services_.leaderboard.recordThen(save->score,
                                         [reply = std::move(reply)](std::optional<std::uint64_t> rank) {
                                             if (!rank) {
                                                 reply(storageGone());
                                                 return;
                                             }
                                             reply(jsonResponse({{"scriptData", {{"rank", *rank}}}}));
                                         });
    });
}

// Needs no token. It places the address the request came from, so behind a trusted proxy that is
// the forwarded client and not the proxy.
void ApiHandler::location(const Request& request, Reply& reply) const {
    const auto client = addresses_.clientAddress(request.peer, request.forwardedFor);
    // Sorted out before the look-up, so a client on a private network gets a 422 that names the
    // address, while a public address that cannot be placed gets a 404.
    if (!AddressRules::isPublic(client)) {
        throw ApiError(422, "ADDRESS_NOT_PUBLIC",
                       "the address " + client.to_string() + " is not a public address");
    }
    const auto place = services_.geo.locate(client);
    if (!place)
        throw ApiError(404, "LOCATION_UNKNOWN", "the address " + client.to_string() + " could not be placed");
    // The country database knows no cities; "city" is still sent (empty) so a client can read it always.
    json body = {{"country_name", place->countryName}, {"country_code", place->countryCode}, {"city", ""}};
    // Flags are looked up by lower-case code: "VN" becomes "vn", and the link ends in
    // "/flags/vn.png". country_code in the answer keeps its original case.
    std::string code = place->countryCode;
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The field is left out when no flag exists for the country, so a link is sent only for a flag
    // the server has.
    if (services_.flags.hasCountry(code)) body["flag"] = flagBase_ + code + ".png";
    reply(jsonResponse(body));
}
