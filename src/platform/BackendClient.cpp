/*
 * Turns each backend call into one JSON request and hands the outcome to a callback. The public
 * calls build a path and body and go through post or get, which either queue the request behind a
 * running sign-in or pass it to send. There the reply is sorted into an Answer, which the caller's
 * lambda reshapes into its own response struct. The token, flags, counters and queue are shared by
 * all these steps without a lock, so they must stay on the main thread.
 */
#include "platform/BackendClient.h"

#include "platform/HttpTransport.h"
#include "platform/MainThread.h"

namespace cascade {
namespace {

using Json = nlohmann::json;

// Failures found on this side take the shape of the server's error object, so callers read DETAILS
// the same way for both.
Json problem(const std::string& details, const std::string& message) {
    return {{"DETAILS", details}, {"message", message}};
}

// Texts from stored settings or other answers may hold bytes that are not UTF-8; those become U+FFFD.
std::string dumped(const Json& body) {
    // The default strict handler would throw on such bytes; the indent of -1 keeps the text on one
    // line.
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

BackendClient& BackendClient::instance() {
    static BackendClient client;
    return client;
}

void BackendClient::configure(std::string baseUrl) {
    while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
    // This comes before the probe because it clears probing_; an earlier probe still on its way
    // would otherwise make the new one return at once.
    reset();
    baseUrl_ = std::move(baseUrl);
    probe();
}

void BackendClient::reset() {
    // Requests already sent carry the old number, so their late answers return before touching any
    // state. That is what allows inFlight_ to be zeroed here: a late answer would otherwise take
    // it to -1. Their callbacks do not run, nor do those of the requests still waiting.
    ++generation_;
    token_.clear();
    available_ = false;
    authenticating_ = 0;
    probing_ = false;
    inFlight_ = 0;
    availabilityListener_ = nullptr;
    authenticationListener_ = nullptr;
    waitingForSignIn_.clear();
}

void BackendClient::setAvailable(bool available) {
    // Stored before the report, so a listener that reads available() sees the new value.
    available_ = available;
    // The listener may replace itself while it runs; call a copy.
    if (auto listener = availabilityListener_) listener(available);
}

void BackendClient::signInReport(const std::string& text) {
    if (auto listener = authenticationListener_) listener(text);
}

void BackendClient::probe() {
    if (probing_) return;
    probing_ = true;
    get("/health", false, [this](const Answer& answer) {
        // Cleared before the report, so a listener may start another probe from inside it.
        probing_ = false;
        const auto status = answer.ok ? answer.body.find("status") : answer.body.end();
        setAvailable(answer.ok && status != answer.body.end() && *status == "ok");
    });
}

void BackendClient::send(std::string method, const std::string& path, std::string body, bool withToken,
                         std::function<void(Answer)> done) {
    const int generation = generation_;
    ++inFlight_;
    // Every answer is handled here, on the main thread, from the transport's action or a posted one.
    auto handle = [this, generation, withToken, done = std::move(done)](const HttpResponse& response) {
        if (generation != generation_) return;
        --inFlight_;
        Answer answer;
        answer.status = response.status;
        if (!response.answered()) {
            answer.errors = problem("NO_ANSWER", response.transportError);
            // Reported only on the change: if three requests fail in a row while the client is
            // available, the listener hears of it once.
            if (available_) setAvailable(false);
            done(std::move(answer));
            return;
        }
        // Parsing without exceptions yields a discarded value for malformed text, and another
        // content type yields the same, so the one is_object test below covers both, along with
        // arrays and bare numbers.
        Json body = response.hasContentType("application/json") ? Json::parse(response.body, nullptr, false)
                                                                : Json(Json::value_t::discarded);
        if (!body.is_object()) {
            answer.errors = problem(
                "BAD_ANSWER", "HTTP " + std::to_string(response.status) + " answered with " +
                                  (response.contentType.empty() ? "no content type" : response.contentType) +
                                  " that is not a JSON object");
        } else if (response.status >= 200 && response.status < 300) {
            answer.ok = true;
            answer.body = std::move(body);
        } else if (body.contains("error") && body["error"].is_object()) {
            answer.errors = body["error"];
        } else {
            answer.errors =
                problem("BAD_ANSWER", "HTTP " + std::to_string(response.status) + " without an error");
        }
        // Runs before done, so the caller already finds itself signed out. A 401 with other
        // DETAILS leaves the token alone. errors is an object in each failing branch above, which
        // value() requires.
        if (withToken && response.status == 401) {
            const Json details = answer.errors.value("DETAILS", Json());
            if (details == "TOKEN_EXPIRED" || details == "INVALID_TOKEN") {
                token_.clear();
                signInReport("");
            }
        }
        done(std::move(answer));
    };
    if (baseUrl_.empty()) {
        HttpResponse none;
        none.transportError = "no backend address is configured";
        // Posted instead of called directly, so done does not run inside the call that made the
        // request.
        MainThread::post([handle = std::move(handle), none] { handle(none); });
        return;
    }
    HttpRequest request;
    request.method = std::move(method);
    request.url = baseUrl_ + path;
    request.body = std::move(body);
    if (request.method == "POST") request.headers.push_back("Content-Type: application/json");
    // The token is read when the request is sent, not when it was queued, so a request held back
    // for a sign-in carries the token that sign-in brought. Without a token the header is left
    // out.
    if (withToken && !token_.empty()) request.headers.push_back("Authorization: Bearer " + token_);
    Http::transport().send(std::move(request), std::move(handle));
}

void BackendClient::post(const std::string& path, const Json& body, bool withToken,
                         std::function<void(Answer)> done) {
    if (withToken && authenticating()) {
        ++inFlight_;
        // Path and body are captured by value because the caller's references may be gone by the
        // time this runs. It calls send directly, so a released request is not queued again, and
        // it moves done away, so it may run only once.
        waitingForSignIn_.push_back([this, path, body, done = std::move(done)]() mutable {
            --inFlight_;
            send("POST", path, dumped(body), true, std::move(done));
        });
        return;
    }
    send("POST", path, dumped(body), withToken, std::move(done));
}

void BackendClient::get(const std::string& path, bool withToken, std::function<void(Answer)> done) {
    if (withToken && authenticating()) {
        ++inFlight_;
        waitingForSignIn_.push_back([this, path, done = std::move(done)]() mutable {
            --inFlight_;
            send("GET", path, {}, true, std::move(done));
        });
        return;
    }
    send("GET", path, {}, withToken, std::move(done));
}

// With two sign-ins under way, the first answer leaves the count at 1 and nothing is released
// until the second. A failed sign-in releases the requests too. The list is moved out first, so
// that requests queued during the loop go into the member and not into the vector being walked.
void BackendClient::releaseWaiting() {
    if (authenticating()) return;
    auto waiting = std::move(waitingForSignIn_);
    waitingForSignIn_.clear();
    for (auto& request : waiting) request();
}

void BackendClient::sendAuthentication(const std::string& path, const Json& body,
                                       std::function<void(AuthenticationResponse)> done) {
    if (!available_) probe();
    // Raised before the post so that token requests made from now on wait. The sign-in itself is
    // posted with withToken false, otherwise it would queue behind its own count.
    ++authenticating_;
    // Answers to an earlier configuration never reach here (send drops them).
    post(path, body, false, [this, done = std::move(done)](const Answer& answer) {
        // Lowered before done runs, so token requests made from that callback are sent at once
        // unless another sign-in is still running.
        --authenticating_;
        AuthenticationResponse response;
        response.hasErrors = !answer.ok;
        response.errors = answer.errors;
        Json logged = answer.ok ? answer.body : Json{{"error", answer.errors}};
        if (answer.ok) {
            // A missing key becomes null, so the is_string tests reject absent and wrongly typed
            // values alike.
            const Json token = answer.body.value("authToken", Json());
            const Json userId = answer.body.value("userId", Json());
            if (token.is_string() && !token.get<std::string>().empty() && userId.is_string()) {
                token_ = token.get<std::string>();
                response.userId = userId.get<std::string>();
            } else {
                response.hasErrors = true;
                response.errors = problem("BAD_ANSWER", "the session has no token or user id");
            }
            // Done for a rejected session as well, before the text for log lines is made.
            logged.erase("authToken");
        }
        response.jsonText = logged.dump(-1, ' ', false, Json::error_handler_t::replace);
        // The caller hears first, then the listener, then the held requests go. If either starts
        // another sign-in, the queue stays for that answer.
        done(response);
        signInReport(response.userId);
        releaseWaiting();
    });
}

void BackendClient::registration(const std::string& displayName, const std::string& userName,
                                 const std::string& password,
                                 std::function<void(AuthenticationResponse)> done) {
    sendAuthentication("/auth/register",
                       {{"displayName", displayName}, {"userName", userName}, {"password", password}},
                       std::move(done));
}

void BackendClient::authentication(const std::string& userName, const std::string& password,
                                   std::function<void(AuthenticationResponse)> done) {
    sendAuthentication("/auth/authenticate", {{"userName", userName}, {"password", password}},
                       std::move(done));
}

void BackendClient::logEvent(const std::string& eventKey, const Attributes& attributes,
                             std::function<void(EventResponse)> done) {
    Json body = {{"eventKey", eventKey}, {"attributes", Json::object()}};
    // A repeated name keeps its last value; an empty list still sends an empty object.
    for (const auto& [name, value] : attributes) body["attributes"][name] = value;
    post("/event", body, true, [done = std::move(done)](const Answer& answer) {
        EventResponse response;
        response.hasErrors = !answer.ok;
        response.errors = answer.errors;
        if (answer.ok && answer.body.contains("scriptData")) response.scriptData = answer.body["scriptData"];
        done(std::move(response));
    });
}

void BackendClient::leaderboard(bool aroundMe, int count, std::function<void(LeaderboardResponse)> done) {
    const std::string path = std::string("/leaderboards/LEADERBOARD/") + (aroundMe ? "around-me" : "top") +
                             "?count=" + std::to_string(count);
    get(path, true, [done = std::move(done)](const Answer& answer) {
        LeaderboardResponse response;
        response.hasErrors = !answer.ok;
        response.errors = answer.errors;
        if (answer.ok) {
            // A success without a list is turned into an error, so data is an array in every case.
            if (answer.body.contains("data") && answer.body["data"].is_array()) {
                response.data = answer.body["data"];
            } else {
                response.hasErrors = true;
                response.errors = problem("BAD_ANSWER", "the answer has no data list");
            }
        }
        done(std::move(response));
    });
}

}  // namespace cascade
