// The listening socket (TCP or TLS) and the network threads; runs until SIGINT or SIGTERM.

#include "HttpServer.h"

#include <sys/resource.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <thread>
#include <vector>

#include "HttpSession.h"
#include "Logger.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// The total connection cap, lowered to what the file descriptor limit (raised to its hard limit
// first) leaves after the descriptors the database, log and listening socket need.
std::size_t connectionCap(std::size_t wanted) {
    constexpr rlim_t reserved = 128;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return wanted;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur == RLIM_INFINITY) return wanted;
    const rlim_t room = limit.rlim_cur > reserved * 2 ? limit.rlim_cur - reserved : limit.rlim_cur / 2;
    return std::min<std::size_t>(wanted, static_cast<std::size_t>(room));
}

// One event loop per network thread, each run by that thread alone.
std::vector<std::unique_ptr<asio::io_context>> makeLoops(unsigned threads) {
    std::vector<std::unique_ptr<asio::io_context>> loops;
    for (unsigned i = 0; i < std::max(threads, 1u); ++i)
        loops.push_back(std::make_unique<asio::io_context>(1));
    return loops;
}

}  // namespace

void HttpServer::ThrottledLine::write(const std::string& text) {
    constexpr auto interval = std::chrono::seconds(10);
    const auto now = std::chrono::steady_clock::now();
    if (last_ != std::chrono::steady_clock::time_point{} && now - last_ < interval) {
        ++skipped_;
        return;
    }
    Logger::line(
        skipped_ == 0
            ? text
            : text + " (and " + std::to_string(skipped_) + " more in the last " +
                  std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now - last_).count()) +
                  " s)");
    last_ = now;
    skipped_ = 0;
}

HttpServer::HttpServer(const ServerConfig& config)
    : proxies_(config.trustedProxies),
      limits_(connectionCap(config.maxConnections), config.maxConnectionsPerAddress),
      loops_(makeLoops(config.threads)),
      io_(*loops_.front()),
      signals_(io_, SIGINT, SIGTERM),
      acceptor_(io_),
      stopTimer_(io_),
      acceptRetry_(io_) {
    const tcp::endpoint endpoint(asio::ip::make_address(config.address), config.port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
    port_ = acceptor_.local_endpoint().port();
    if (config.tls()) {
        tls_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        tls_->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                          asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                          asio::ssl::context::no_tlsv1_1);
        tls_->use_certificate_chain_file(config.tlsCertificate);
        tls_->use_private_key_file(config.tlsPrivateKey, asio::ssl::context::pem);
    }
}

void HttpServer::run(ApiHandler& handler) {
    handler_ = &handler;
    signals_.async_wait([this](boost::system::error_code error, int) {
        if (!error) beginStop();
    });
    accept();
    // Loops without connections keep running until the stop.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    keepRunning.reserve(loops_.size());
    for (const auto& loop : loops_) keepRunning.push_back(asio::make_work_guard(*loop));
    // A handler that throws (out of memory, say) loses its connection, not the server.
    const auto serve = [](asio::io_context& loop) {
        for (;;) {
            try {
                loop.run();
                return;
            } catch (const std::exception& error) {
                Logger::line(std::string("network thread: ") + error.what());
            }
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < loops_.size(); ++i) threads.emplace_back(serve, std::ref(*loops_[i]));
    serve(io_);
    for (auto& thread : threads) thread.join();
}

asio::io_context& HttpServer::nextLoop() {
    auto& loop = *loops_[nextLoop_];
    nextLoop_ = (nextLoop_ + 1) % loops_.size();
    return loop;
}

void HttpServer::accept() {
    acceptor_.async_accept(nextLoop(), [this](boost::system::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor_.is_open()) return;
        if (error) {
            // Out of file descriptors or similar: try again shortly rather than spin.
            acceptFailures_.write("accept failed: " + error.message());
            acceptRetry_.expires_after(std::chrono::milliseconds(100));
            acceptRetry_.async_wait([this](boost::system::error_code) { accept(); });
            return;
        }
        boost::system::error_code peerError;
        const auto peer = socket.remote_endpoint(peerError).address();
        // Answers go out at once rather than waiting to be merged with later writes.
        socket.set_option(tcp::no_delay(true), peerError);
        auto slot = limits_.acquire(peer, proxies_.trusted(peer));
        if (!slot) {
            // Closed at once: a client at a cap gets no answer and holds nothing.
            refusals_.write("connection from " + peer.to_string() +
                            " refused: " + std::to_string(limits_.total()) + " connections in total or " +
                            std::to_string(limits_.perAddress()) + " from one address are open");
            boost::system::error_code ignored;
            socket.close(ignored);
        } else if (tls_) {
            std::make_shared<HttpSession<boost::beast::ssl_stream<boost::beast::tcp_stream>>>(
                *handler_, connections_, std::move(*slot), std::move(socket), *tls_)
                ->start();
        } else {
            std::make_shared<HttpSession<boost::beast::tcp_stream>>(*handler_, connections_, std::move(*slot),
                                                                    std::move(socket))
                ->start();
        }
        accept();
    });
}

void HttpServer::beginStop() {
    Logger::line("stopping: no new connections or requests; answering the requests already read");
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    connections_.stop();
    waitForIdle(500);
}

// Checks only after a tick, so that the connections have acted on the stop first.
void HttpServer::waitForIdle(int ticksLeft) {
    stopTimer_.expires_after(std::chrono::milliseconds(10));
    stopTimer_.async_wait([this, ticksLeft](boost::system::error_code) {
        const int left = connections_.inFlight.load();
        if (left == 0 || ticksLeft == 0) {
            if (left > 0) Logger::line("stopping: " + std::to_string(left) + " requests left unanswered");
            for (const auto& loop : loops_) loop->stop();
            return;
        }
        waitForIdle(ticksLeft - 1);
    });
}
