#pragma once
// The listening socket (TCP or TLS) and the network threads; runs until SIGINT or SIGTERM.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>

#include "ApiHandler.h"
#include "ServerConfig.h"

// The listening socket and the network threads. Binds in the constructor (so that the bound
// port is known before serving) and serves in run() until SIGINT or SIGTERM.
class HttpServer {
public:
    explicit HttpServer(const ServerConfig& config);

    unsigned short port() const { return port_; }

    // Serves until a stop signal, then stops accepting, waits up to five seconds for answers under
    // way, and returns.
    void run(ApiHandler& handler);

private:
    void accept();
    void beginStop();
    void waitForIdle(int ticksLeft);

    const ServerConfig& config_;
    boost::asio::io_context io_;
    boost::asio::signal_set signals_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::unique_ptr<boost::asio::ssl::context> tls_;
    boost::asio::steady_timer stopTimer_;
    boost::asio::steady_timer acceptRetry_;
    std::atomic<int> inFlight_{0};
    ApiHandler* handler_ = nullptr;
    unsigned short port_ = 0;
};
