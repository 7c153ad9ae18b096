#pragma once
// The client of cascade-server (docs/protocol.md): registration, sign-in, events, leaderboard reads, and the
// two flags the online code waits on, each with one listener slot.
//
// - Available: the server answered GET /health. It is probed when the client is configured (start-up), and
//   again before a registration or sign-in while the client is not available. Every probe's result is an
//   availability report; a request that gets no answer at all marks the client unavailable.
// - Signed in: a registration or sign-in succeeded in this run. The session token lives in this object
//   only (never logged, never stored). Every registration or sign-in answer is a sign-in report; so is a
//   token answered 401 TOKEN_EXPIRED or INVALID_TOKEN, which signs the client out.
//
// A listener stays in its slot and runs on every later report until another one replaces it. Requests that
// need the token and are made while a sign-in is on its way wait for that sign-in's answer. Everything is
// called and answered on the main thread.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace cascade {

class BackendClient {
public:
    using Json = nlohmann::json;
    struct AuthenticationResponse {
        bool hasErrors = false;
        Json errors = Json::object();  // the server's error object ("DETAILS", "message", ...)
        std::string userId;
        std::string jsonText;  // the answer for log lines, with the token left out
    };
    struct EventResponse {
        bool hasErrors = false;
        Json errors = Json::object();
        Json scriptData;  // null when the answer has none
    };
    struct LeaderboardResponse {
        bool hasErrors = false;
        Json errors = Json::object();
        Json data = Json::array();
    };
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    static BackendClient& instance();

    // Points the client at a server ("http://127.0.0.1:8480"); signs it out and probes availability.
    void configure(std::string baseUrl);
    const std::string& baseUrl() const { return baseUrl_; }

    bool available() const { return available_; }
    bool authenticated() const { return !token_.empty(); }
    bool authenticating() const { return authenticating_ > 0; }
    void setAvailabilityListener(std::function<void(bool)> listener) {
        availabilityListener_ = std::move(listener);
    }
    void setAuthenticationListener(std::function<void(const std::string&)> listener) {
        authenticationListener_ = std::move(listener);
    }

    void registration(const std::string& displayName, const std::string& userName,
                      const std::string& password, std::function<void(AuthenticationResponse)> done);
    void authentication(const std::string& userName, const std::string& password,
                        std::function<void(AuthenticationResponse)> done);
    void logEvent(const std::string& eventKey, const Attributes& attributes,
                  std::function<void(EventResponse)> done);
    // The top list (aroundMe false) or the block around the player.
    void leaderboard(bool aroundMe, int count, std::function<void(LeaderboardResponse)> done);

    // Requests sent whose answer has not been handled, and requests waiting for a sign-in.
    int requestsInFlight() const { return inFlight_ + static_cast<int>(waitingForSignIn_.size()); }
    // Forgets the session, the flags and the listeners (tests; a new configuration).
    void reset();

private:
    struct Answer {
        bool ok = false;  // a 2xx JSON answer
        Json body;
        Json errors = Json::object();
        long status = 0;
    };
    void probe();
    void setAvailable(bool available);
    void signInReport(const std::string& text);
    void post(const std::string& path, const Json& body, bool withToken, std::function<void(Answer)> done);
    void get(const std::string& path, bool withToken, std::function<void(Answer)> done);
    void send(std::string method, const std::string& path, std::string body, bool withToken,
              std::function<void(Answer)> done);
    void sendAuthentication(const std::string& path, const Json& body,
                            std::function<void(AuthenticationResponse)> done);
    // Runs requests held back for a sign-in once no sign-in is on its way any more.
    void releaseWaiting();

    std::string baseUrl_;
    std::string token_;
    bool available_ = false;
    bool probing_ = false;
    int authenticating_ = 0;
    int inFlight_ = 0;
    // Bumped by configure and reset, so answers to an earlier configuration are ignored.
    int generation_ = 0;
    std::function<void(bool)> availabilityListener_;
    std::function<void(const std::string&)> authenticationListener_;
    std::vector<std::function<void()>> waitingForSignIn_;
};

}  // namespace cascade
