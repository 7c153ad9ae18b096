#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "SqliteConnection.h"

namespace {

using OperationsTest = ServerFixture;

std::string signInBody(const std::string& userName) {
    return nlohmann::json{{"userName", userName}, {"password", "whatever-password"}}.dump();
}

}  // namespace

TEST_F(OperationsTest, SignInAndRegistrationAreRateLimitedPerAddress) {
    start({"--trusted-proxy", "127.0.0.1"},
          R"({"rate_limits": {"authenticate": {"per_minute": 6, "burst": 3},
                              "register": {"per_minute": 1, "burst": 2}}})");
    auto attempt = [&](const std::string& from) {
        return client().request("POST", "/auth/authenticate", signInBody("nobody"),
                                {{"X-Forwarded-For", from}});
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(attempt("8.8.8.8").details(), "UNRECOGNISED");
    const auto limited = attempt("8.8.8.8");
    EXPECT_EQ(limited.status, 429u);
    EXPECT_EQ(limited.details(), "RATE_LIMITED");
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
        const auto reply = client().request(
            "POST", "/auth/authenticate", signInBody("nobody"),
            {{"X-Forwarded-For", "203.0.113." + std::to_string(i)}, {"X-Forwarded-For", "8.8.4.4"}});
        if (reply.details() == "RATE_LIMITED") ++limited;
    }
    EXPECT_EQ(limited, 3);
}

TEST_F(OperationsTest, PasswordHashingNeverHoldsUpOtherRequests) {
    // One hash thread: six sign-ins queue up behind each other for well over 100 ms.
    start({"--hash-threads", "1"});
    const auto player = registerPlayer("patient");
    std::atomic<int> signedIn{0};
    std::vector<std::thread> threads;
    threads.reserve(6);
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&] {
            HttpClient own(port());
            const nlohmann::json body = {{"userName", "patient"}, {"password", player.password}};
            if (own.post("/auth/authenticate", body.dump()).status == 200) ++signedIn;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(client().get("/health").status, 200u);
    EXPECT_EQ(save(player, "1", "p").status, 200u);
    const int doneWhenOthersAnswered = signedIn.load();
    for (auto& thread : threads) thread.join();
    EXPECT_LT(doneWhenOthersAnswered, 6);
    EXPECT_EQ(signedIn.load(), 6);
}

TEST_F(OperationsTest, SecretsAreStoredOnlyAsSlowHashes) {
    // A config asking for less than the Argon2id minimum gets the minimum.
    start({}, R"({"argon2": {"passes": 1, "memory_mib": 1}})");
    const auto player = registerPlayer("hashed");
    const auto again = signIn("hashed");
    ASSERT_EQ(stop(SIGTERM), 0);
    EXPECT_NE(log().find("Argon2id 2 passes, 19 MiB"), std::string::npos);

    SqliteConnection db(database());
    auto query = db.prepare("SELECT password_hash FROM players WHERE user_name = 'hashed'");
    ASSERT_TRUE(query.step());
    EXPECT_EQ(query.columnText(0).rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << query.columnText(0);
    // Neither the password nor a token appears anywhere in the database file.
    std::ifstream in(database(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(player.password), std::string::npos);
    EXPECT_EQ(bytes.find(player.token), std::string::npos);
    EXPECT_EQ(bytes.find(again.token), std::string::npos);
}

TEST_F(OperationsTest, SubcommandsInitialiseCountAndRefuseNonsense) {
    const std::string db = directory().file("admin.db");
    std::string output;
    ASSERT_EQ(ServerProcess::command({"init", "--db", db}, &output), 0);
    ASSERT_EQ(ServerProcess::command({"counts", "--db", db}, &output), 0);
    EXPECT_EQ(output, "players 0\nranked 0\nlocked 0\nsessions 0\n");

    start({"--db", db});
    const auto ann = registerPlayer("ann");
    registerPlayer("bob");
    ASSERT_EQ(save(ann, "3", "Ann").status, 200u);
    ASSERT_EQ(ServerProcess::command({"lock", "bob", "--db", db}), 0);
    ASSERT_EQ(ServerProcess::command({"counts", "--db", db}, &output), 0);
    EXPECT_EQ(output, "players 2\nranked 1\nlocked 1\nsessions 1\n");

    EXPECT_EQ(ServerProcess::command({"frobnicate", "--db", db}), 2);
    EXPECT_EQ(ServerProcess::command({"run", "--port", "not-a-port"}), 2);
    EXPECT_EQ(ServerProcess::command({"run", "--tls-cert", "only-a-cert.pem"}), 2);
    EXPECT_EQ(ServerProcess::command({"set-version", "--db", db}), 2);
    std::ofstream(directory().file("bad.json")) << R"({"prot": 80})";
    EXPECT_EQ(ServerProcess::command({"run", "--config", directory().file("bad.json")}), 2);
    EXPECT_EQ(ServerProcess::command({"--help"}, &output), 0);
    EXPECT_NE(output.find("set-version"), std::string::npos);
}

TEST_F(OperationsTest, ServesHttpsWhenGivenACertificateAndKey) {
    const std::string cert = directory().file("cert.pem");
    const std::string key = directory().file("key.pem");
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
    context.load_verify_file(cert);
    context.set_verify_mode(asio::ssl::verify_peer);
    beast::ssl_stream<beast::tcp_stream> stream(io, context);
    beast::get_lowest_layer(stream).connect(
        asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port()));
    stream.handshake(asio::ssl::stream_base::client);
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
