#pragma once
// The listening socket (TCP or TLS) and the network threads; runs until SIGINT or SIGTERM.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "AddressRules.h"
#include "ApiHandler.h"
#include "ConnectionLimits.h"
#include "HttpSession.h"
#include "ServerConfig.h"

// The listening socket and the network threads. Binds in the constructor (so that the bound
// port is known before serving) and serves in run() until SIGINT or SIGTERM. Each network thread
// runs an event loop of its own, and each connection lives on one of them (handed out in turn as
// they are accepted), so that a connection's handlers never wait for a lock shared with the other
// threads' connections and need no strand.
class HttpServer {
public:
    explicit HttpServer(const ServerConfig& config);

    unsigned short port() const { return port_; }
    const ConnectionLimits& connectionLimits() const { return limits_; }

    // Serves until a stop signal. Then it accepts nothing more, reads no new request on open
    // connections, waits up to five seconds for the answers to requests already read, and returns.
    void run(ApiHandler& handler);

private:
    // A log line that may repeat many times a second (accept failures, refused connections): the
    // first is written, then at most one per interval, telling how many were left out.
    class ThrottledLine {
    public:
        void write(const std::string& text);

    private:
        std::chrono::steady_clock::time_point last_{};
        std::size_t skipped_ = 0;
    };

    void accept();
    void beginStop();
    // The event loop the next accepted connection joins.
    boost::asio::io_context& nextLoop();
    void waitForIdle(int ticksLeft);

    AddressRules proxies_;
    // Before the io_context: sessions its handlers still hold give their slots back and leave the
    // tracker as it goes.
    ConnectionLimits limits_;
    Connections connections_;
    // loops_[0] also runs the acceptor, the signal handling and the stop timers.
    std::vector<std::unique_ptr<boost::asio::io_context>> loops_;
    std::size_t nextLoop_ = 0;
    boost::asio::io_context& io_;
    boost::asio::signal_set signals_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::unique_ptr<boost::asio::ssl::context> tls_;
    boost::asio::steady_timer stopTimer_;
    boost::asio::steady_timer acceptRetry_;
    ThrottledLine acceptFailures_;
    ThrottledLine refusals_;
    ApiHandler* handler_ = nullptr;
    unsigned short port_ = 0;
};
