// The game against a real cascade-server: first run, later launches, a barred account, the nickname, the
// slots of the client and the session token.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "OnlineFixture.h"
#include "RealServer.h"
#include "common/SettingsKeys.h"
#include "online/BackendManager.h"
#include "platform/BackendClient.h"
#include "platform/Button.h"
#include "platform/CurlTransport.h"
#include "platform/InputField.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "shell/NotiBoard.h"

namespace cascade::test {
namespace {

// Gives each test its own server process and database, with the client pointed at it. Tests drive
// the menu or the manager, let runUntil or runFor process the answers, and then compare the
// settings and logs with what SQL finds on the server.
class BackendServerTest : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        // The base SetUp has to come first, since the server works in dir_. serverOptions is
        // virtual and is called here, not in a constructor, so that a derived fixture's override
        // takes effect.
        server_ = std::make_unique<RealServer>(dir_, serverOptions());
        useServer(server_->url());
    }
    void TearDown() override {
        // The client side is taken down while the server still runs; only then is the server
        // stopped.
        OnlineFixture::TearDown();
        server_.reset();
    }
    virtual std::vector<std::string> serverOptions() const { return {}; }

    // The first run: the menu signs in, is told UNRECOGNISED and registers.
    void firstRun() {
        openMenu();
        // An assertion in a helper ends only the helper, so after a failure here the test itself
        // still goes on.
        ASSERT_TRUE(runUntil([] { return !Settings::instance().getString(Keys::myId).empty(); }));
        runFor(0.05);  // the rolling log's posted lines
    }
    // Returns the first row as text, so numbers are compared as strings such as "1". A query
    // without rows throws from at(0).
    std::string count(const std::string& sql) const { return server_->query(sql).at(0); }
    // The top list as the server answers it to the signed-in client.
    nlohmann::json topList() {
        nlohmann::json list;
        bool done = false;
        BackendClient::instance().leaderboard(false, 100,
                                              [&](const BackendClient::LeaderboardResponse& answer) {
                                                  list = answer.data;
                                                  done = true;
                                              });
        // The answer arrives through the callback while runUntil runs the loop; list stays null
        // until then.
        EXPECT_TRUE(runUntil([&] { return done; }));
        return list;
    }
    static void typeNickname(const std::string& name) {
        // The field is found only while the nickname panel is shown, so a test has to open the
        // menu without a stored nickname first.
        SceneObject* field = SceneObject::Find("InputFieldName");
        ASSERT_NE(field, nullptr);
        field->GetComponent<InputField>()->setText(name);
        SceneObject::Find("ButtonSaveName")->GetComponent<Button>()->Invoke();
    }

    std::unique_ptr<RealServer> server_;
};

TEST_F(BackendServerTest, FirstRunRegistersOnceAndTheNextMenusUploadTheRecordAndStoreTheVersionData) {
    firstRun();
    const std::string userName = setting(Keys::uniqueId);
    EXPECT_EQ(userName.size(), 32u);
    // Comparing the whole result also proves that there is exactly one player. The display name is
    // a plain "-" because the nickname travels in the record instead.
    EXPECT_EQ(server_->query("SELECT user_name || ' ' || display_name FROM players"),
              std::vector<std::string>{userName + " -"});
    EXPECT_EQ(rollingLogCount("RegisterPlayer.HasErrors:"), 1);
    EXPECT_TRUE(rollingLogHas("PlayerAuthentication.HasErrors:True"));
    EXPECT_TRUE(rollingLogHas("RegisterPlayer.HasErrors:False"));
    EXPECT_TRUE(rollingLogHas("RegisterPlayer.UserId:" + setting(Keys::myId)));
    EXPECT_EQ(BackendManager::GetMyBackendId(), setting(Keys::myId));
    EXPECT_TRUE(logged("Change my id: " + setting(Keys::myId)));
    // The extra time gives an unwanted upload a chance to arrive, so that the checks for absence
    // mean something.
    runFor(0.3);
    // The follow-up did not run: nothing uploaded, no version data.
    EXPECT_EQ(count("SELECT count(*) FROM players WHERE xu IS NOT NULL"), "0");
    EXPECT_FALSE(Settings::instance().hasKey(Keys::nowVersionAndroid));

    // Back in the menu with a score and a nickname: sign-in, the record, then the version data.
    ASSERT_EQ(server_->admin(
                  {"set-version", "--android", "2.0.1", "--ios", "2.0.0", "--features", "Faster dealing"}),
              0);
    Settings& settings = Settings::instance();
    settings.setLong(Keys::score, 1234567);
    // The line break and the bar test the record's cleaning from end to end: the break disappears
    // and the bar is kept, so the stored name has five parts instead of four.
    settings.setString(Keys::playerName, "An\nn|x");
    settings.save();
    openMenu();
    // The two events travel side by side; the upload's answer waits for the server's commit.
    ASSERT_TRUE(runUntil([] {
        // The version data and the upload can finish in either order, so both are awaited before
        // the database is read.
        return Settings::instance().hasKey(Keys::newFeatures) &&
               BackendClient::instance().requestsInFlight() == 0;
    }));
    EXPECT_EQ(setting(Keys::uniqueId), userName);  // the same account
    EXPECT_EQ(count("SELECT count(*) FROM players"), "1");
    EXPECT_EQ(count("SELECT xu || ' ' || name FROM players"), "1234567 Ann|x|Ruins |Earth|vn.png");
    EXPECT_EQ(setting(Keys::nowVersionAndroid), "2.0.1");
    EXPECT_EQ(setting(Keys::nowVersionIOS), "2.0.0");
    EXPECT_EQ(setting(Keys::newFeatures), "Faster dealing");
    const std::vector<std::string> versionLines = {"Now Version Android: 2.0.1", "Now Version IOS: 2.0.0",
                                                   "Now Version features: Faster dealing"};
    // std::search needs the three lines next to each other and in this order; another line between
    // them would fail the check.
    auto first = std::search(deviceLog_.begin(), deviceLog_.end(), versionLines.begin(), versionLines.end());
    EXPECT_NE(first, deviceLog_.end()) << "the three version lines, in order";
    EXPECT_FALSE(loggedPrefix("Error Posting Score..."));

    // The menu after that offers the update (this build is older than 2.0.1).
    openMenu();
    EXPECT_TRUE(NotiBoard::notiChoose3() && NotiBoard::notiChoose3()->activeSelf());
}

TEST_F(BackendServerTest, ALockedAccountSeesTheNoticeOnceAndNeitherRegistersNorRunsTheFollowUp) {
    firstRun();
    // The server knows the account by its user name, which the client keeps under uniqueId, and
    // not by the id in myId.
    ASSERT_EQ(server_->admin({"lock", setting(Keys::uniqueId)}), 0);
    Settings::instance().setString(Keys::nowVersionAndroid, "");  // no update offer in the way
    Settings::instance().save();
    openMenu();
    ASSERT_TRUE(runUntil([] { return rollingLogHas("PlayerAuthentication.HasErrors:True"); }));
    // The refused sign-in is already logged; this pause leaves time for a wrong registration or
    // upload to show up in the counts below.
    runFor(0.3);
    ASSERT_NE(NotiBoard::notiBoard(), nullptr);
    EXPECT_TRUE(NotiBoard::notiBoard()->activeSelf());
    const SceneObject* title = NotiBoard::notiBoard()->FindChild("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetComponent<Text>()->text, "Are you hacking?");
    EXPECT_EQ(count("SELECT count(*) FROM players"), "1");
    EXPECT_EQ(count("SELECT count(*) FROM players WHERE xu IS NOT NULL"), "0");
    EXPECT_EQ(setting(Keys::nowVersionAndroid), "");
    EXPECT_EQ(rollingLogCount("RegisterPlayer."), 0);  // a new menu has a new rolling log
}

TEST_F(BackendServerTest, ANicknameSavedWhileTheSignInIsOnItsWayIsUploadedAfterIt) {
    firstRun();
    Settings::instance().setBool(Keys::policyClosed, true);  // the player closed the privacy panel
    BackendClient::instance().configure(server_->url());     // the next launch: signed out
    openMenu();  // signs in; the panel shows, as no nickname is stored
    // Nothing has run the loop since openMenu, so the sign-in's answer cannot have been handled
    // yet. The nickname is therefore saved while the client is still signed out.
    ASSERT_TRUE(BackendClient::instance().authenticating());
    ASSERT_TRUE(SceneObject::Find("Input_Name"));
    typeNickname("Bob");
    EXPECT_EQ(setting(Keys::playerName), "Bob");
    EXPECT_EQ(SceneObject::Find("Input_Name"), nullptr);
    // The pattern wants Bob as the whole first field, so an upload made with an empty nickname
    // does not end the wait.
    ASSERT_TRUE(
        runUntil([&] { return count("SELECT count(*) FROM players WHERE name LIKE 'Bob|%'") == "1"; }));
    // Any error line from an upload tried too early would have been logged by the end of this
    // pause.
    runFor(0.3);
    EXPECT_FALSE(loggedPrefix("Error Posting Score..."));
    // The top list is read through the client as well, which shows that the name and the id reach
    // other players as stored.
    const nlohmann::json top = topList();
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]["NAME"], "Bob|Ruins |Earth|vn.png");
    EXPECT_EQ(top[0]["userId"], setting(Keys::myId));
}

TEST_F(BackendServerTest, TheSuccessActionRunsBeforeMyIdChanges) {
    firstRun();
    // myId is static and still holds the id from the first run. Clearing it makes the new
    // assignment visible, and "not run" tells an action that never ran from one that saw an empty
    // id.
    BackendManager::myId.clear();
    std::string seen = "not run";
    BackendManager::Instance()->PlayerAuthentication([&] { seen = BackendManager::GetMyBackendId(); }, true);
    ASSERT_TRUE(runUntil([] { return !BackendManager::myId.empty(); }));
    // An action passed to PlayerAuthentication must not rely on GetMyBackendId for the new id: it
    // still reads the old value, here an empty one.
    EXPECT_EQ(seen, "");
    EXPECT_EQ(BackendManager::myId, setting(Keys::myId));
}

TEST_F(BackendServerTest, AListenerStaysInItsSlotAndRunsOnEveryReportUntilReplaced) {
    firstRun();
    BackendManager& manager = *BackendManager::Instance();
    // The reset comes before configure so that the client has to become available again, and the
    // first listener below can count that report.
    BackendClient::instance().reset();
    BackendClient::instance().configure(server_->url());  // signed out, not yet available
    int first = 0, second = 0, available = 0;
    manager.WaitAvailableAction([&] { ++available; });
    manager.WaitAuthenticationAction([&] { ++first; });
    // Signing in by explicit user name skips the menu, and the done action is separate from the
    // listener slot, so each call gives the listener one more report.
    const auto signIn = [&] {
        bool done = false;
        manager.PlayerAuthentication(setting(Keys::uniqueId), [&] { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
    };
    ASSERT_TRUE(runUntil([&] { return available == 1; }));
    signIn();
    signIn();
    EXPECT_EQ(first, 2);  // the listener ran again on the second report
    // The slot holds one listener, so this replaces the first. It runs within the call itself,
    // which is why no wait stands before the check, and first stays at 2.
    manager.WaitAuthenticationAction([&] { ++second; });
    EXPECT_EQ(second, 1);  // signed in: at once
    EXPECT_EQ(first, 2);
}

TEST_F(BackendServerTest, TheSessionTokenIsInNoLogLineAndNoSetting) {
    firstRun();
    openMenu();
    // By now the client has been handed a token twice, once through the registration and once
    // through this sign-in, so both paths have had their chance to log one.
    ASSERT_TRUE(runUntil([] { return rollingLogHas("PlayerAuthentication.HasErrors:False"); }));
    runFor(0.3);
    // A token is a run of exactly 43 characters of URL-safe Base64; nothing of that shape may appear
    // anywhere.
    const auto holdsTokenShape = [](const std::string& text) {
        size_t run = 0;
        // The added line break closes a run that reaches the end of the text, which would
        // otherwise never be compared.
        for (const char c : text + '\n') {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') {
                ++run;
            } else {
                // Only a run of exactly 43 counts, so the 32-character user name that appears in
                // the logs and settings does not match.
                if (run == 43) return true;
                run = 0;
            }
        }
        return false;
    };
    // Everything the client writes is gathered here: the rolling log, the device log, the log file
    // and each setting that holds text. The line breaks keep neighbouring entries from merging
    // into one run.
    std::string everything;
    for (const auto& line : rollingLog()) everything += line + "\n";
    for (const auto& line : deviceLog_) everything += line + "\n";
    std::ifstream file(dir_ / "cascade.log");
    everything += std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    for (const auto& entry : Settings::instance().entries())
        if (const auto* text = std::get_if<std::string>(&entry.value)) everything += *text + "\n";
    // Shows that the sign-in's answer really was logged, so the two checks after it are not
    // passing on an empty log.
    EXPECT_NE(everything.find("PlayerAuthentication.JSON:{"), std::string::npos);
    EXPECT_EQ(everything.find("authToken"), std::string::npos);
    EXPECT_FALSE(holdsTokenShape(everything));
}

TEST_F(BackendServerTest, ThePlayersOwnLoopbackAddressIsNoLocationAndStoresNothing) {
    openMenu();
    ASSERT_TRUE(runUntil([] { return !Settings::instance().getString(Keys::myId).empty(); }));
    // The location request runs apart from the registration, so it gets time of its own to be
    // answered.
    runFor(0.5);
    // The place falls back to these fixed values, the same ones that appear in the uploaded
    // record. The blank at the end of the city belongs to the value.
    EXPECT_EQ(setting(Keys::country), "Earth");
    EXPECT_EQ(setting(Keys::city), "Ruins ");
    EXPECT_EQ(setting(Keys::flag), "vn.png");
    EXPECT_FALSE(Settings::instance().hasKey(Keys::infoUser));  // the 422 answer is not stored
}

TEST_F(BackendServerTest, AnswersThatArriveAfterTheMenuIsGoneTouchNothingOfIt) {
    firstRun();
    BackendManager::myId.clear();
    BackendClient::instance().configure(server_->url());  // the next launch: signed out
    openMenu();
    ASSERT_TRUE(BackendClient::instance().authenticating());
    // The scene changes at once, with the sign-in still unanswered, so the callbacks outlive the
    // manager that started them.
    ASSERT_TRUE(SceneManager::loadImmediately("Game-Landscape"));  // the menu and its manager are destroyed
    // myId is static and is set even without a manager, so the wait can tell when the late answer
    // has been handled.
    ASSERT_TRUE(runUntil([] { return !BackendManager::myId.empty(); }));
    runFor(0.3);
    EXPECT_EQ(BackendManager::Instance(), nullptr);
    EXPECT_EQ(count("SELECT count(*) FROM players WHERE xu IS NOT NULL"), "0");  // no manager, no follow-up
    EXPECT_EQ(BackendManager::myId, setting(Keys::myId));
}

TEST_F(BackendServerTest, ExplicitCredentialsRegisterThenSignInAndTheSpareEventIsAcknowledged) {
    // The manager works on a bare scene object here, without a menu, so nothing signs in before
    // the test asks for it.
    SceneObject holder("Backend");
    auto& manager = holder.AddComponent<BackendManager>();
    bool done = false;
    manager.RegisterPlayer("tester-1", "Tester", [&] { done = true; });
    // done runs before myId is set, as for any sign-in, so waiting for done alone could read an
    // empty id below.
    ASSERT_TRUE(runUntil([&] { return done && !BackendManager::myId.empty(); }));
    EXPECT_EQ(server_->query("SELECT user_name || ' ' || display_name FROM players"),
              std::vector<std::string>{"tester-1 Tester"});
    EXPECT_EQ(setting(Keys::myId), BackendManager::myId);
    EXPECT_TRUE(logged("Change my id: " + BackendManager::myId));
    bool special = false;
    manager.SpecialVersion([&] { special = true; }, {});
    ASSERT_TRUE(runUntil([&] { return special; }));
    EXPECT_TRUE(logged("Special Complete"));

    // A second registration of the same name fails (TAKEN); the sign-in after it still runs `done`.
    done = false;
    // myId is already set from the first round, so this time done alone marks the end.
    manager.RegisterPlayer("tester-1", "Tester", [&] { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    runFor(0.05);
    // Counting from the end skips the first registration's lines. The failed registration is the
    // fifth line from the end, and the sign-in that follows it closes the log with its user id.
    EXPECT_EQ(manager.myLogQueue[manager.myLogQueue.size() - 5], "RegisterPlayer.HasErrors:True");
    EXPECT_EQ(manager.myLogQueue.back(), "PlayerAuthentication.UserId:" + BackendManager::myId);
}

// Runs the server with sessions that expire quickly, so a test can outlive its token in real time.
class ShortSessionTest : public BackendServerTest {
protected:
    std::vector<std::string> serverOptions() const override { return {"--session-ttl", "1"}; }
};

TEST_F(ShortSessionTest, AnExpiredTokenSignsTheClientOutAndTheNextMenuSignsInAgain) {
    firstRun();
    ASSERT_TRUE(BackendClient::instance().authenticated());
    // The pause outlasts the session lifetime. The loop does not run meanwhile, so the client
    // cannot notice the expiry and still believes it is signed in.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    bool failed = false;
    // The second action is the one for failure. The refused request is what tells the client that
    // its token has expired, and it signs out as a result.
    BackendManager::Instance()->SavePlayer({}, [&] { failed = true; });
    ASSERT_TRUE(runUntil([&] { return failed; }));
    EXPECT_FALSE(BackendClient::instance().authenticated());
    EXPECT_TRUE(loggedPrefix("Error Posting Score...{\"DETAILS\":\"TOKEN_EXPIRED\""));
    openMenu();
    EXPECT_TRUE(runUntil([] { return BackendClient::instance().authenticated(); }));
}

}  // namespace
}  // namespace cascade::test

namespace cascade::test {
namespace {

// The server in its TLS mode with a certificate made for the test: the client verifies it, and trusts it only
// when given it as its CA file. The client's libcurl is Debian's GnuTLS one, which needs no OpenSSL started.
class TlsServerTest : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        cert_ = (dir_ / "cert.pem").string();
        const std::string key = (dir_ / "key.pem").string();
        const std::string make =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
            "-addext subjectAltName=IP:127.0.0.1 -keyout " +
            key + " -out " + cert_ + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0);
        server_ = std::make_unique<RealServer>(
            dir_, std::vector<std::string>{"--tls-cert", cert_, "--tls-key", key});
    }
    void TearDown() override {
        OnlineFixture::TearDown();
        // The transport is held by Http and not by the fixture, so it would otherwise carry this
        // test's CA setting into later tests.
        Http::setTransport(nullptr);
        server_.reset();
    }
    std::string cert_;
    std::unique_ptr<RealServer> server_;
};

TEST_F(TlsServerTest, TheClientSignsInOverHttpsOnlyWithTheServersCertificateAsItsCaFile) {
    // Only the port is taken from the server's address: the text after the last colon, since the
    // scheme contains a colon too.
    const std::string url = "https://127.0.0.1:" + server_->url().substr(server_->url().rfind(':') + 1);
    // The untrusted round has to come first, because it expects that no id is stored yet; the
    // second round then registers.
    for (const bool trusted : {false, true}) {
        SCOPED_TRACE(trusted ? "with the CA file" : "without it");
        HttpSettings settings;
        if (trusted) settings.caFile = cert_;
        Http::setTransport(std::make_unique<CurlTransport>(settings));
        useServer(url);
        openMenu();
        // The result is ignored on purpose: without the CA file the wait is expected to run out,
        // after a shorter limit, and the checks below decide.
        runUntil(
            [] {
                return !Settings::instance().getString(Keys::myId).empty() &&
                       BackendClient::instance().available();
            },
            trusted ? 10 : 1.5);
        EXPECT_EQ(BackendClient::instance().available(), trusted);
        EXPECT_EQ(Settings::instance().getString(Keys::myId).empty(), !trusted);
    }
    // On Linux this file lists the libraries loaded into the process, which shows the libcurl
    // variant in actual use.
    std::ifstream maps("/proc/self/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_NE(mapped.find("libcurl-gnutls.so.4"), std::string::npos);
}

}  // namespace
}  // namespace cascade::test
