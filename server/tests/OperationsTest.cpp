/*
 * Runs the server as its own process with chosen flags and JSON settings, then talks to it over
 * HTTP or TLS and judges it by its replies, log, exit codes and stored data. Limits are checked by
 * spending an exact budget and looking at the next request. Waiting is checked by timing /health
 * or a sign-in and comparing it with a sign-in made while the server is idle, so the bounds follow
 * the speed of the machine. Worker threads share only atomic counters with their test, which joins
 * them before it asserts anything.
 */
#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <thread>
#include <vector>

#include "PostgresConnection.h"
#include "ServerFixture.h"
#include "SqliteConnection.h"

namespace {

// The steady clock cannot be set back or forward, so a clock adjustment during the action does not
// distort the time. The action runs once, on the calling thread.
double millisecondsFor(const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy, so the caller's samples keep their order. An even count yields the upper of
// the two middle values: of 20 samples, index 10, the eleventh smallest. The vector must not be
// empty, since index 0 would then be out of range.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The password differs from the "password-1234" used for registering r1, so a sign-in built here
// is answered UNRECOGNISED even for a user who exists.
std::string signInBody(const std::string& userName) {
    return nlohmann::json{{"userName", userName}, {"password", "whatever-password"}}.dump();
}

class OperationsTest : public ServerFixture {
protected:
    // The requests go out one after another, so each sample is the time of a single request and
    // not of several competing ones.
    std::vector<double> healthLatencies(int count) {
        std::vector<double> out;
        out.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) out.push_back(healthLatency());
        return out;
    }
    // The status check sits inside the timed action: a wrong answer fails the test but still
    // yields a sample, and the caller's loop goes on.
    double healthLatency() {
        return millisecondsFor([&] { EXPECT_EQ(client().get("/health").status, 200u); });
    }
};

}  // namespace

TEST_F(OperationsTest, SignInAndRegistrationAreRateLimitedPerAddress) {
    start({"--trusted-proxy", "127.0.0.1"},
          R"({"rate_limits": {"authenticate": {"per_minute": 6, "burst": 3},
                              "register": {"per_minute": 1, "burst": 2}}})");
    auto attempt = [&](const std::string& from) {
        return client().request("POST", "/auth/authenticate", signInBody("nobody"),
                                {{"X-Forwarded-For", from}});
    };
    // Failed sign-ins spend the budget too: these three use up the burst of 3, and the fourth is
    // refused before its password matters.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(attempt("8.8.8.8").details(), "UNRECOGNISED");
    const auto limited = attempt("8.8.8.8");
    EXPECT_EQ(limited.status, 429u);
    EXPECT_EQ(limited.details(), "RATE_LIMITED");
    // atoi gives 0 for a missing or non-numeric header, so this also checks that the header is
    // there.
    EXPECT_GE(std::atoi(limited.header("retry-after").c_str()), 1);
    // Another address has its own budget.
    EXPECT_EQ(attempt("1.1.1.1").details(), "UNRECOGNISED");

    auto registration = [&](const std::string& name) {
        const nlohmann::json body = {{"displayName", "-"}, {"userName", name}, {"password", "password-1234"}};
        return client().request("POST", "/auth/register", body.dump(), {{"X-Forwarded-For", "9.9.9.9"}});
    };
    EXPECT_EQ(registration("r1").status, 200u);
    EXPECT_EQ(registration("r2").status, 200u);
    EXPECT_EQ(registration("r3").details(), "RATE_LIMITED");
    // Sign-in budget and registration budget are separate.
    EXPECT_EQ(client()
                  .request("POST", "/auth/authenticate", signInBody("r1"), {{"X-Forwarded-For", "9.9.9.9"}})
                  .details(),
              "UNRECOGNISED");
}

TEST_F(OperationsTest, EveryForwardedForLineCountsBehindATrustedProxy) {
    start({"--trusted-proxy", "127.0.0.1"},
          R"({"rate_limits": {"authenticate": {"per_minute": 6, "burst": 3}}})");
    // The client sends a line of its own, different each time; the proxy adds the address it saw.
    int limited = 0;
    for (int i = 0; i < 6; ++i) {
        // The order of the two equal header names matters: the proxy's line comes last, as a proxy
        // appends it.
        const auto reply = client().request(
            "POST", "/auth/authenticate", signInBody("nobody"),
            {{"X-Forwarded-For", "203.0.113." + std::to_string(i)}, {"X-Forwarded-For", "8.8.4.4"}});
        if (reply.details() == "RATE_LIMITED") ++limited;
    }
    EXPECT_EQ(limited, 3);
}

TEST_F(OperationsTest, PasswordHashingNeverHoldsUpOtherRequests) {
    // Two network threads and 24 sign-ins at once: were hashes run on the network threads, /health
    // would wait for a hash to finish nearly every time.
    start({"--threads", "2", "--hash-threads", "2"});
    const auto player = registerPlayer("patient");
    // The yardstick for the final bound, taken before any load: it contains one whole password
    // hash.
    const double oneSignIn = millisecondsFor([&] { signIn("patient"); });
    // Used only in the failure message, to show what /health costs without load.
    const auto idle = healthLatencies(20);

    constexpr int signIns = 24;
    std::atomic<int> signedIn{0};
    std::vector<std::thread> threads;
    threads.reserve(signIns);
    for (int i = 0; i < signIns; ++i) {
        threads.emplace_back([&] {
            // A client per thread lets the sign-ins run side by side and leaves the fixture's
            // client to the /health requests.
            HttpClient own(port());
            const nlohmann::json body = {{"userName", "patient"}, {"password", player.password}};
            if (own.post("/auth/authenticate", body.dump()).status == 200) ++signedIn;
        });
    }
    // Gives the threads time to send their sign-ins, so that the first samples do not hit an idle
    // server.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Measured only while at least half the sign-ins are still waiting for their hash.
    std::vector<double> busy;
    // Stops once 12 of the 24 sign-ins are answered, or after 200 samples if hashing is slow.
    while (signedIn.load() < signIns / 2 && busy.size() < 200) {
        busy.push_back(healthLatency());
    }
    // Joining comes before the assertions: a failed ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the whole program.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(signedIn.load(), signIns);
    ASSERT_GE(busy.size(), 3u) << "the sign-ins ended before /health was measured";
    // The middle answer, so that one scheduling hiccup of a shared machine does not decide.
    EXPECT_LT(median(busy), 0.25 * oneSignIn)
        << "one sign-in " << oneSignIn << " ms, /health idle " << median(idle) << " ms, during sign-ins "
        << median(busy) << " ms";
}

TEST_F(OperationsTest, SignInsWhoseClientsHaveGoneAreNotHashed) {
    // A single hash thread makes any backlog strictly serial, so abandoned work would show up in
    // full in the next sign-in.
    start({"--hash-threads", "1"});
    const auto player = registerPlayer("stays");
    const nlohmann::json body = {{"userName", "stays"}, {"password", player.password}};
    std::vector<double> alone;
    alone.reserve(3);
    for (int i = 0; i < 3; ++i) alone.push_back(millisecondsFor([&] { signIn("stays"); }));

    // Thirty sign-ins sent and abandoned at once: hashed one after another on the one thread they
    // would hold up the next real sign-in by thirty hashes.
    const std::string request =
        "POST /auth/authenticate HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(body.dump().size()) + "\r\n\r\n" + body.dump();
    namespace asio = boost::asio;
    asio::io_context io;
    // The socket is destroyed at the end of each pass, which closes the connection without reading
    // a reply. The write before it returns only when the whole request has been handed to the
    // system.
    for (int i = 0; i < 30; ++i) {
        asio::ip::tcp::socket socket(io);
        socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port()));
        asio::write(socket, asio::buffer(request));
    }
    // Time for the server to take in the requests and see that their connections are closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double after = millisecondsFor([&] { signIn("stays"); });
    // With 50 ms for one sign-in the bound is 8 * 50 + 100 = 500 ms, while thirty hashes in a row
    // would take about 1500 ms. The fixed 100 ms absorbs noise when hashes are very quick.
    EXPECT_LT(after, 8 * median(alone) + 100.0) << "one sign-in alone took " << median(alone) << " ms";
}

TEST_F(OperationsTest, AFullHashQueueAnswersUnavailableAtOnce) {
    // One thread and a queue of two cannot hold ten sign-ins at once. The test counts on
    // per_minute 0 not limiting sign-ins, because a 429 would land in neither counter below.
    start({"--hash-threads", "1"},
          R"({"hash_queue_limit": 2, "rate_limits": {"authenticate": {"per_minute": 0}}})");
    const auto player = registerPlayer("crowded");
    std::atomic<int> signedIn{0};
    std::atomic<int> busy{0};
    std::vector<std::thread> threads;
    threads.reserve(10);
    for (int i = 0; i < 10; ++i) {
        threads.emplace_back([&] {
            HttpClient own(port());
            const nlohmann::json body = {{"userName", "crowded"}, {"password", player.password}};
            const auto reply = own.post("/auth/authenticate", body.dump());
            if (reply.status == 200) ++signedIn;
            // A refusal counts only with status, details and retry-after all as expected; anything
            // else is missing from the total of 10.
            if (reply.status == 503 && reply.details() == "UNAVAILABLE" && reply.header("retry-after") == "1")
                ++busy;
        });
    }
    for (auto& thread : threads) thread.join();
    // How many get through depends on timing, so only the extremes are ruled out. The exact sum
    // shows that every request got one of the two answers.
    EXPECT_GE(signedIn.load(), 1);
    EXPECT_GE(busy.load(), 1);
    EXPECT_EQ(signedIn + busy, 10);
    // Once the queue has room again, sign-ins go through.
    EXPECT_EQ(signIn("crowded").id, player.id);
}

TEST_F(OperationsTest, SavesAreRateLimitedPerPlayer) {
    start({}, R"({"rate_limits": {"save_player": {"per_minute": 6, "burst": 3}}})");
    const auto ann = registerPlayer("ann");
    const auto bob = registerPlayer("bob");
    // The last accepted save leaves Ann at 3, and the refused one carries 99, so the leaderboard
    // below tells which of them was stored.
    for (int xu = 1; xu <= 3; ++xu) EXPECT_EQ(save(ann, std::to_string(xu), "Ann").status, 200u);
    const auto limited = save(ann, "99", "Ann");
    EXPECT_EQ(limited.status, 429u);
    EXPECT_EQ(limited.details(), "RATE_LIMITED");
    EXPECT_GE(std::atoi(limited.header("retry-after").c_str()), 1);
    // Other events and other players are not held back.
    EXPECT_EQ(client().post("/event", R"({"eventKey":"fix_game"})", ann.token).status, 200u);
    EXPECT_EQ(save(bob, "5", "Bob").status, 200u);
    // The refused save changed nothing.
    const auto top = client().get("/leaderboards/LEADERBOARD/top", ann.token).json()["data"];
    // Bob's 5 beats Ann's 3; had the 99 been stored, Ann would be first. The size is asserted
    // because both rows are indexed next.
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0]["NAME"], "Bob");
    EXPECT_EQ(top[1]["XU"], 3);
}

TEST_F(OperationsTest, AStalledLogNeverHoldsUpRequests) {
    // The log goes into a pipe nobody reads: it fills after a few hundred lines, the log queue
    // after some thousands more.
    std::ofstream(directory().file("quiet.json")) << relaxedConfig;
    // Without a shared store this server gets a database file of its own, apart from the
    // fixture's.
    const auto store =
        sharedStore() ? storeOptions() : std::vector<std::string>{"--db", directory().file("quiet.db")};
    std::vector<std::string> init{"init"};
    init.insert(init.end(), store.begin(), store.end());
    // The store has to be initialised before the server is started on it.
    ASSERT_EQ(ServerProcess::command(init), 0);
    std::vector<std::string> args{"--config", directory().file("quiet.json")};
    args.insert(args.end(), store.begin(), store.end());
    ServerProcess server(args);
    // The requests run on another thread so that the wait for them can be given a limit; a stalled
    // server would otherwise hang the test.
    auto requests = std::async(std::launch::async, [&] {
        HttpClient own(server.port());
        for (int i = 0; i < 12000; ++i) {
            if (own.get("/health").status != 200) return false;
        }
        return true;
    });
    const bool finished = requests.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    server.readLogFromNowOn();
    // Killing a stuck server breaks its connection, so that requests.get() below does not wait for
    // ever.
    if (!finished) server.stop(SIGKILL);
    EXPECT_TRUE(finished) << "requests waited for the log";
    EXPECT_TRUE(requests.get());
    // Once the log thread is writing again it reports what it dropped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The report arrives some time after reading starts, so the log is polled for up to 20
    // seconds. The loop may also end by the deadline, hence the check after it.
    while (server.log().find("lines dropped because the log fell behind") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(server.log().find("lines dropped because the log fell behind"), std::string::npos);
    EXPECT_EQ(server.stop(SIGTERM), 0);
    // Looked for only after stop() has returned, since the line belongs to the shutdown.
    EXPECT_NE(server.log().find("stopped"), std::string::npos);
}

TEST_F(OperationsTest, SecretsAreStoredOnlyAsSlowHashes) {
    // A config asking for less than the Argon2id minimum gets the minimum.
    start({}, R"({"argon2": {"passes": 1, "memory_mib": 1}})");
    // Registering and signing in each hand out a token, and neither may be found in the store.
    const auto player = registerPlayer("hashed");
    const auto again = signIn("hashed");
    // The server is stopped first, so it is no longer writing while the store is read.
    ASSERT_EQ(stop(SIGTERM), 0);
    EXPECT_NE(log().find("Argon2id 2 passes, 19 MiB"), std::string::npos);

    // Everything stored: the SQLite file's bytes, or every row of the shared store's tables as text.
    std::string hash;
    std::string bytes;
    if (sharedStore()) {
        PostgresConnection db(postgres().url());
        hash = db.exec("SELECT password_hash FROM players WHERE user_name = 'hashed'").text(0, 0);
        // string_agg over no rows is NULL, and NULL joined to text makes the whole result NULL.
        // Only settings may be empty here, so only it needs the coalesce; players and sessions
        // have rows from the calls above.
        const auto rows = db.exec(
            "SELECT (SELECT string_agg(p::text, ' ') FROM players p) || (SELECT string_agg(s::text, ' ') "
            "FROM "
            "sessions s) || (SELECT coalesce(string_agg(t::text, ' '), '') FROM settings t)");
        bytes = rows.text(0, 0);
    } else {
        SqliteConnection db(database());
        auto query = db.prepare("SELECT password_hash FROM players WHERE user_name = 'hashed'");
        ASSERT_TRUE(query.step());
        hash = query.columnText(0);
        // Reads the raw file rather than querying it, so text in any table, index or leftover page
        // is searched too.
        std::ifstream in(database(), std::ios::binary);
        bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // rfind with position 0 matches only at the start, so this is a prefix test. The memory is in
    // KiB: 19 * 1024 = 19456, with t=2 for the two passes.
    EXPECT_EQ(hash.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << hash;
    // Neither the password nor a token appears anywhere in the store.
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(player.password), std::string::npos);
    EXPECT_EQ(bytes.find(player.token), std::string::npos);
    EXPECT_EQ(bytes.find(again.token), std::string::npos);
}

TEST_F(OperationsTest, SubcommandsInitialiseCountAndRefuseNonsense) {
    std::string output;
    ASSERT_EQ(ServerProcess::command(withStore({"init"}), &output), 0);
    ASSERT_EQ(ServerProcess::command(withStore({"counts"}), &output), 0);
    EXPECT_EQ(output, "players 0\nranked 0\nlocked 0\nsessions 0\n");

    start();
    const auto ann = registerPlayer("ann");
    registerPlayer("bob");
    ASSERT_EQ(save(ann, "3", "Ann").status, 200u);
    ASSERT_EQ(ServerProcess::command(withStore({"lock", "bob"})), 0);
    ASSERT_EQ(ServerProcess::command(withStore({"counts"}), &output), 0);
    // Both players are counted, but only Ann has saved a score. Bob's lock also ended the session
    // his registration opened, which leaves Ann's.
    EXPECT_EQ(output, "players 2\nranked 1\nlocked 1\nsessions 1\n");

    // Exit code 2 stands for wrong usage: an unknown subcommand, a bad value, half of a pair of
    // options, or a missing argument.
    EXPECT_EQ(ServerProcess::command(withStore({"frobnicate"})), 2);
    EXPECT_EQ(ServerProcess::command({"run", "--port", "not-a-port"}), 2);
    EXPECT_EQ(ServerProcess::command({"run", "--tls-cert", "only-a-cert.pem"}), 2);
    EXPECT_EQ(ServerProcess::command(withStore({"set-version"})), 2);
    // The shared store needs both of its URLs.
    EXPECT_EQ(ServerProcess::command({"run", "--postgres", "postgresql://127.0.0.1/x"}), 2);
    // An unknown key is refused rather than ignored, so a misspelt setting cannot silently leave a
    // default in force.
    std::ofstream(directory().file("bad.json")) << R"({"prot": 80})";
    EXPECT_EQ(ServerProcess::command({"run", "--config", directory().file("bad.json")}), 2);
    EXPECT_EQ(ServerProcess::command({"--help"}, &output), 0);
    EXPECT_NE(output.find("set-version"), std::string::npos);
}

TEST_F(OperationsTest, ServesHttpsWhenGivenACertificateAndKey) {
    const std::string cert = directory().file("cert.pem");
    const std::string key = directory().file("key.pem");
    // Needs the openssl program on the path. -nodes leaves the key unencrypted, so the server can
    // load it without a passphrase.
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -keyout " + key + " -out " +
        cert + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    start({"--tls-cert", cert, "--tls-key", key});
    EXPECT_NE(log().find("listening on https://"), std::string::npos);

    namespace asio = boost::asio;
    namespace beast = boost::beast;
    asio::io_context io;
    asio::ssl::context context(asio::ssl::context::tls_client);
    // The certificate is self-signed, so it serves as its own root; with peer verification on, the
    // handshake fails if the server presents another one.
    context.load_verify_file(cert);
    context.set_verify_mode(asio::ssl::verify_peer);
    beast::ssl_stream<beast::tcp_stream> stream(io, context);
    // The layers come up in order: TCP connection, TLS handshake, then HTTP over the encrypted
    // stream.
    beast::get_lowest_layer(stream).connect(
        asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port()));
    stream.handshake(asio::ssl::stream_base::client);
    // Beast writes the HTTP version as a number, 11 for HTTP/1.1.
    beast::http::request<beast::http::empty_body> request(beast::http::verb::get, "/health", 11);
    request.set(beast::http::field::host, "localhost");
    beast::http::write(stream, request);
    beast::flat_buffer buffer;
    beast::http::response<beast::http::string_body> response;
    beast::http::read(stream, buffer, response);
    EXPECT_EQ(response.result_int(), 200u);
    EXPECT_EQ(response.body(), R"({"status":"ok"})");

    // Plain HTTP to the TLS port gets no answer.
    EXPECT_EQ(HttpClient::raw(port(), "GET /health HTTP/1.1\r\nHost: x\r\n\r\n").status, 0u);
}
