#include <poll.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ServerFixture.h"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

using ConnectionTest = ServerFixture;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif
#else
constexpr bool addressSanitizer = false;
#endif

// A field of /proc/PID/status in KiB ("VmRSS", "VmHWM").
long statusKiB(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// A connection to the server from a chosen loopback address (all of 127.0.0.0/8 is this machine).
class Connection {
public:
    Connection(unsigned short port, const std::string& from) : socket_(io_) {
        socket_.open(tcp::v4());
        socket_.bind(tcp::endpoint(asio::ip::make_address(from), 0));
        socket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    }

    // True when the server answers GET /health with 200 on this connection.
    bool healthy() {
        boost::system::error_code error;
        asio::write(socket_, asio::buffer(std::string("GET /health HTTP/1.1\r\nHost: x\r\n\r\n")), error);
        if (error) return false;
        const auto text = receive(std::chrono::seconds(5));
        return text.rfind("HTTP/1.1 200", 0) == 0;
    }

    // True when the server closes the connection within `limit` without sending anything.
    bool closedWithin(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            pollfd wait{socket_.native_handle(), POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (poll(&wait, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
            char byte = 0;
            boost::system::error_code error;
            const std::size_t got = socket_.read_some(asio::buffer(&byte, 1), error);
            return error && got == 0;
        }
        return false;
    }

    tcp::socket& socket() { return socket_; }

    // What arrives within `limit` of the first byte's wait (one read's worth).
    std::string receive(std::chrono::milliseconds limit) {
        pollfd wait{socket_.native_handle(), POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(limit.count())) <= 0) return {};
        char buffer[4096];
        boost::system::error_code error;
        const std::size_t got = socket_.read_some(asio::buffer(buffer), error);
        return std::string(buffer, got);
    }

private:
    asio::io_context io_;
    tcp::socket socket_;
};

}  // namespace

// A chunk-size line that never ends is refused once the connection's read buffer is full; before,
// it was buffered without limit and one connection could take the whole machine's memory.
TEST_F(ConnectionTest, AnEndlessChunkLineNeverGrowsTheServersMemory) {
    start();
    ASSERT_EQ(client().get("/health").status, 200u);
    const long peakBefore = statusKiB(serverPid(), "VmHWM");
    ASSERT_GT(peakBefore, 0);

    constexpr std::size_t streamed = 256u << 20;
    std::vector<std::string> answers(4);
    std::vector<std::thread> attackers;
    attackers.reserve(answers.size());
    for (auto& answer : answers) {
        attackers.emplace_back([this, &answer] {
            Connection attacker(port(), "127.0.0.1");
            boost::system::error_code error;
            asio::write(attacker.socket(),
                        asio::buffer(std::string("POST /auth/register HTTP/1.1\r\nHost: x\r\n"
                                                 "Transfer-Encoding: chunked\r\n\r\n1;")),
                        error);
            const std::string block(1 << 16, 'x');
            for (std::size_t sent = 0; sent < streamed / 4 && !error; sent += block.size()) {
                asio::write(attacker.socket(), asio::buffer(block), error);
                // The answer is taken as soon as it comes: once the server stops reading, the rest of
                // the stream may reset the connection.
                if (answer.empty()) answer = attacker.receive(std::chrono::milliseconds(0));
            }
            if (answer.empty()) answer = attacker.receive(std::chrono::seconds(5));
        });
    }
    for (auto& attacker : attackers) attacker.join();
    const long peakAfter = statusKiB(serverPid(), "VmHWM");
    // 256 MiB were sent; a bounded server holds a few buffers of 24 KiB each. (AddressSanitizer keeps
    // freed memory resident in its quarantine, so there only the answers are checked.)
    if (!addressSanitizer) {
        EXPECT_LT(peakAfter - peakBefore, 16 * 1024)
            << "peak resident KiB before " << peakBefore << ", after " << peakAfter;
    }
    for (const auto& answer : answers) {
        EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << answer;
        EXPECT_NE(answer.find("BAD_REQUEST"), std::string::npos) << answer;
    }
    EXPECT_EQ(client().get("/health").status, 200u);
}

TEST_F(ConnectionTest, ConnectionsAreCappedInTotalAndPerAddress) {
    start({}, R"({"max_connections": 4, "max_connections_per_address": 2})");
    std::vector<std::unique_ptr<Connection>> held;
    for (int i = 0; i < 2; ++i) {
        held.push_back(std::make_unique<Connection>(port(), "127.0.0.1"));
        ASSERT_TRUE(held.back()->healthy()) << "connection " << i;
    }
    Connection thirdFromOne(port(), "127.0.0.1");
    EXPECT_TRUE(thirdFromOne.closedWithin(std::chrono::seconds(2))) << "a third connection from one address";

    // Other addresses still get in, up to the total.
    for (const char* from : {"127.0.0.2", "127.0.0.3"}) {
        held.push_back(std::make_unique<Connection>(port(), from));
        ASSERT_TRUE(held.back()->healthy()) << from;
    }
    Connection fifth(port(), "127.0.0.4");
    EXPECT_TRUE(fifth.closedWithin(std::chrono::seconds(2))) << "a fifth connection in all";

    // A closed connection gives its place back.
    held.erase(held.begin());
    bool admitted = false;
    for (int attempt = 0; attempt < 50 && !admitted; ++attempt) {
        Connection again(port(), "127.0.0.1");
        admitted = again.healthy();
        if (!admitted) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(admitted);
    const std::string refusal = "refused: 4 connections in total or 2 from one address are open";
    EXPECT_NE(logOnceItShows(refusal).find(refusal), std::string::npos) << log();

    // A trusted proxy speaks for many clients: only the total holds it.
    held.clear();
    start({"--trusted-proxy", "127.0.0.5"}, R"({"max_connections": 4, "max_connections_per_address": 2})");
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<Connection>(port(), "127.0.0.5"));
        EXPECT_TRUE(held.back()->healthy()) << "proxy connection " << i;
    }
}

TEST_F(ConnectionTest, AConnectionThatSendsNothingIsClosedSoon) {
    start();
    Connection silent(port(), "127.0.0.1");
    const auto opened = Clock::now();
    // The idle time-out of a connection that has sent a request is 30 s; a silent one goes far sooner.
    EXPECT_TRUE(silent.closedWithin(std::chrono::seconds(15)));
    EXPECT_GE(Clock::now() - opened, std::chrono::seconds(4));
    // One that speaks at once is served as always.
    Connection prompt(port(), "127.0.0.1");
    EXPECT_TRUE(prompt.healthy());
}
