#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>

#include "ApiHandler.h"
#include "HttpSession.h"
#include "ServerConfig.h"

// The listening socket and the network threads. Binds in the constructor (so that the bound
// port is known before serving) and serves in run() until SIGINT or SIGTERM.
class HttpServer {
public:
    explicit HttpServer(const ServerConfig& config);

    unsigned short port() const { return port_; }

    // Serves until a stop signal. Then it accepts nothing more, reads no new request on open
    // connections, waits up to five seconds for the answers to requests already read, and returns.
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
    Connections connections_;
    ApiHandler* handler_ = nullptr;
    unsigned short port_ = 0;
};
