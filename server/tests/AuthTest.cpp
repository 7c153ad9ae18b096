/*
 * Checks accounts and sessions over HTTP: registering, signing in, token expiry, locking, and the
 * version data a signed-in player can ask for. Requests carry a player's name, password or token,
 * and the status, error code and fields of the answers are compared. Store commands run while the
 * server is up, so what they change has to show in the very next request. Two tests call start a
 * second time for other options, and one of them relies on a player registered before that still
 * being able to sign in.
 */
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "ServerFixture.h"

namespace {

// Every test begins with a server on default options.
class AuthTest : public ServerFixture {
protected:
    void SetUp() override { start(); }

    // Hands back the whole reply, so that refusals can be examined as well as successes. Building
    // the body as JSON escapes quotes in a name or password.
    HttpClient::Reply authenticate(const std::string& userName, const std::string& password) {
        return client().post("/auth/authenticate",
                             nlohmann::json{{"userName", userName}, {"password", password}}.dump());
    }
};

}  // namespace

TEST_F(AuthTest, RegistrationSignsInAndAnswersTheSessionFields) {
    const auto reply = client().post(
        "/auth/register", R"({"displayName":"-","userName":"device-0001","password":"derived-password-1"})");
    // Fatal, because the checks below read fields that only a successful answer has.
    ASSERT_EQ(reply.status, 200u) << reply.body;
    const auto json = reply.json();
    EXPECT_TRUE(json["userId"].is_string());
    EXPECT_TRUE(json["authToken"].is_string());
    EXPECT_EQ(json["authToken"].get<std::string>().size(), 43u);
    EXPECT_EQ(json["newPlayer"], true);
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // 29 days are 2,505,600 seconds. This is a lower bound only, so a longer session passes too;
    // the 64-bit operand keeps the product in 64 bits.
    EXPECT_GT(json["expiresAt"].get<std::int64_t>(), now + std::int64_t{29} * 24 * 3600);
    // The registration token works at once: no separate sign-in is needed.
    EXPECT_EQ(client().post("/event", R"({"eventKey":"fix_game"})", json["authToken"]).status, 200u);

    const auto again =
        client().post("/auth/register",
                      R"({"displayName":"other","userName":"device-0001","password":"another-password"})");
    // Display name and password differ from the first registration, so the user name alone causes
    // the conflict.
    EXPECT_EQ(again.status, 409u);
    EXPECT_EQ(again.details(), "TAKEN");
    // The taken name kept its password.
    EXPECT_EQ(authenticate("device-0001", "derived-password-1").status, 200u);
}

TEST_F(AuthTest, UnknownUserAndWrongPasswordGiveTheSameAnswer) {
    const auto player = registerPlayer("known-user");
    const auto unknown = authenticate("nobody-has-this-name", player.password);
    const auto wrong = authenticate("known-user", player.password + "x");
    EXPECT_EQ(unknown.status, 401u);
    EXPECT_EQ(unknown.details(), "UNRECOGNISED");
    EXPECT_EQ(wrong.status, 401u);
    // Comparing whole bodies catches any difference in wording or fields, not just in the error
    // code.
    EXPECT_EQ(wrong.body, unknown.body);
    EXPECT_FALSE(unknown.json().contains("userId"));

    const auto right = authenticate("known-user", player.password);
    ASSERT_EQ(right.status, 200u);
    EXPECT_EQ(right.json()["userId"], player.id);
    EXPECT_FALSE(right.json().contains("newPlayer"));
    EXPECT_NE(right.json()["authToken"], player.token);  // every sign-in makes a new session
    // Neither password nor token ever reaches the log.
    const auto text = log();
    // The refused attempt sent this password with an "x" appended, so the search would also find
    // that attempt in the log.
    EXPECT_EQ(text.find(player.password), std::string::npos);
    EXPECT_EQ(text.find(player.token), std::string::npos);
    EXPECT_EQ(text.find(right.json()["authToken"].get<std::string>()), std::string::npos);
}

TEST_F(AuthTest, UnknownUserAndWrongPasswordTakeTheSameTime) {
    // A sign-in for an unknown name does the work of a verification too, so that its answer time
    // does not tell which names have accounts. Interleaved, so that machine load hits both alike.
    const auto player = registerPlayer("timed-user");
    // Measures one full round trip in milliseconds. The appended "x" makes the password wrong for
    // the registered name too, so both kinds of call must end in the same refusal.
    const auto timed = [&](const std::string& userName) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(authenticate(userName, player.password + "x").details(), "UNRECOGNISED");
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> unknown;
    std::vector<double> wrong;
    for (int i = 0; i < 9; ++i) {
        // A new unregistered name each round, nobody-0 to nobody-8.
        unknown.push_back(timed("nobody-" + std::to_string(i)));
        wrong.push_back(timed("timed-user"));
    }
    std::sort(unknown.begin(), unknown.end());
    std::sort(wrong.begin(), wrong.end());
    // With nine sorted samples the index is 9 / 2 = 4, the fifth value, so a few slow outliers do
    // not move the result.
    const double unknownMedian = unknown[unknown.size() / 2];
    const double wrongMedian = wrong[wrong.size() / 2];
    // Without the decoy an unknown name is answered some thirty times sooner; the bounds leave room for a
    // loaded machine (under a sanitizer with the suite running beside it, 1.6x came up by chance).
    EXPECT_GT(unknownMedian, 0.4 * wrongMedian) << unknownMedian << " ms against " << wrongMedian << " ms";
    // For a wrong-password median of 50 ms, the unknown-name median has to lie between 20 and 125
    // ms.
    EXPECT_LT(unknownMedian, 2.5 * wrongMedian) << unknownMedian << " ms against " << wrongMedian << " ms";
}

TEST_F(AuthTest, LockedAccountsAreBarredUntilUnlocked) {
    const auto player = registerPlayer("cheater");
    // Proves that the token works before the lock, so that its later refusal can be put down to
    // the lock.
    ASSERT_EQ(save(player, "10", "c").status, 200u);
    ASSERT_EQ(ServerProcess::command(withStore({"lock", "cheater"})), 0);

    const auto signIn = authenticate("cheater", player.password);
    // 403 is given only because the password is right; the next check shows that a wrong one gets
    // the ordinary refusal.
    EXPECT_EQ(signIn.status, 403u);
    EXPECT_EQ(signIn.details(), "LOCKED");
    // The wrong password does not tell that the account exists and is locked.
    EXPECT_EQ(authenticate("cheater", "not-the-password").details(), "UNRECOGNISED");
    // Locking ended the sessions it had.
    const auto event = save(player, "999999", "c");
    EXPECT_EQ(event.status, 401u);

    ASSERT_EQ(ServerProcess::command(withStore({"unlock", "cheater"})), 0);
    const auto back = authenticate("cheater", player.password);
    ASSERT_EQ(back.status, 200u);
    // Unlocking is followed by a new sign-in, and the token from that one is used, since the lock
    // ended the earlier session.
    EXPECT_EQ(client().post("/event", R"({"eventKey":"fix_game"})", back.json()["authToken"]).status, 200u);
    EXPECT_EQ(ServerProcess::command(withStore({"lock", "no-such-player"})), 1);
}

TEST_F(AuthTest, ATokenActsOnlyOnItsOwnPlayer) {
    const auto ann = registerPlayer("ann");
    const auto bob = registerPlayer("bob");
    ASSERT_EQ(save(ann, "100", "Ann").status, 200u);
    ASSERT_EQ(save(bob, "50", "Bob").status, 200u);
    // Bob's second save has to replace his first: the board still holds two rows, and his shows
    // the new name.
    ASSERT_EQ(save(bob, "60", "Bob2").status, 200u);
    const auto top = client().get("/leaderboards/LEADERBOARD/top", ann.token).json()["data"];
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0]["userId"], ann.id);
    // The score is sent as text and comes back as a JSON number. Rows run from the highest score
    // down, 100 before 60.
    EXPECT_EQ(top[0]["XU"], 100);
    EXPECT_EQ(top[0]["NAME"], "Ann");
    EXPECT_EQ(top[1]["userId"], bob.id);
    EXPECT_EQ(top[1]["NAME"], "Bob2");
}

TEST_F(AuthTest, ExpiredTokensAreRefused) {
    // Three seconds: a registration slowed by a loaded machine still leaves the token usable at first.
    start({"--session-ttl", "3"});
    const auto player = registerPlayer("short-lived");
    EXPECT_EQ(client().post("/event", R"({"eventKey":"fix_game"})", player.token).status, 200u);
    // 4.1 seconds is more than a full second past the three-second limit, so expiry counted in
    // whole seconds is over as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(4100));
    const auto reply = client().post("/event", R"({"eventKey":"fix_game"})", player.token);
    EXPECT_EQ(reply.status, 401u);
    // An expired token has its own code, distinct from the INVALID_TOKEN given for one the server
    // does not know.
    EXPECT_EQ(reply.details(), "TOKEN_EXPIRED");
    const auto saved = save(player, "50", "late");
    EXPECT_EQ(saved.status, 401u);
    EXPECT_EQ(saved.details(), "TOKEN_EXPIRED");
    // Expiry ends the session, not the account.
    EXPECT_EQ(authenticate("short-lived", player.password).status, 200u);
}

TEST_F(AuthTest, VersionDataComesFromTheDatabaseAndConfig) {
    const auto player = registerPlayer("versions");
    const std::string update = R"({"eventKey":"UPDATE_VERSION","attributes":{}})";
    auto script = client().post("/event", update, player.token).json()["scriptData"];
    // With nothing set, the three keys are still present, as empty strings.
    EXPECT_EQ(script,
              (nlohmann::json{{"nowVersionAndroid", ""}, {"nowVersionIOS", ""}, {"newFeatures", ""}}));

    std::string output;
    ASSERT_EQ(ServerProcess::command(withStore({"set-version", "--android", "2.0.1", "--ios", "2.0.0",
                                                "--features", "Faster dealing"}),
                                     &output),
              0);
    // Same server and same token as before: the stored versions are picked up without a restart.
    script = client().post("/event", update, player.token).json()["scriptData"];
    EXPECT_EQ(script, (nlohmann::json{{"nowVersionAndroid", "2.0.1"},
                                      {"nowVersionIOS", "2.0.0"},
                                      {"newFeatures", "Faster dealing"}}));

    // The store still says 2.0.1 and "Faster dealing", so the checks below show that configured
    // values win over stored ones.
    start({}, R"({"version": {"nowVersionAndroid": "3.1.0", "newFeatures": "Winter deck"}})");
    const auto again = signIn("versions");
    script = client().post("/event", R"({"eventKey":"UPDATE_VERSION"})", again.token).json()["scriptData"];
    EXPECT_EQ(script["nowVersionAndroid"], "3.1.0");
    EXPECT_EQ(script["newFeatures"], "Winter deck");
    // Version data belongs to UPDATE_VERSION alone; another event answers with an empty object
    // even when versions are configured.
    EXPECT_EQ(client().post("/event", R"({"eventKey":"fix_game"})", again.token).json(),
              (nlohmann::json{{"scriptData", nlohmann::json::object()}}));
}
