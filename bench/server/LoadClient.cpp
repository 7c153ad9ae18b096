/*
 * Sends blocking HTTP/1.1 requests over one TCP connection, opened by the first request and kept
 * for those that follow. get and post both go through send, which writes the request, reads the
 * whole reply and returns its status and body. When the server ends keep-alive or an exchange
 * throws, the connection is dropped and the next request opens a new one.
 */
#include "LoadClient.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

struct LoadClient::Connection {
    asio::io_context io;
    // The stream holds a reference to io, so io must stay declared before it.
    beast::tcp_stream stream{io};
    beast::flat_buffer buffer;
};

LoadClient::LoadClient(const std::string& address, unsigned short port) : address_(address), port_(port) {}

// Defined here because unique_ptr needs the complete Connection type to delete it.
LoadClient::~LoadClient() = default;

LoadClient::Reply LoadClient::send(const std::string& method, const std::string& target,
                                   const std::string& body, const std::string& token) {
    if (!connection_) {
        connection_ = std::make_unique<Connection>();
        connection_->stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address(address_), port_));
        // Without this, small writes could wait for earlier acknowledgements and distort the
        // latencies.
        connection_->stream.socket().set_option(asio::ip::tcp::no_delay(true));
    }
    http::request<http::string_body> request(http::string_to_verb(method), target, 11);
    request.set(http::field::host, address_);
    if (!token.empty()) request.set(http::field::authorization, "Bearer " + token);
    if (method == "POST") {
        request.set(http::field::content_type, "application/json");
        request.body() = body;
        request.prepare_payload();
    }
    try {
        http::write(connection_->stream, request);
        http::response<http::string_body> response;
        http::read(connection_->stream, connection_->buffer, response);
        Reply reply{response.result_int(), std::move(response.body())};
        if (!response.keep_alive()) connection_.reset();
        return reply;
    } catch (...) {
        // Part of a reply may still be unread, and a reused connection would pair it with the next
        // request.
        connection_.reset();
        throw;
    }
}

LoadClient::Reply LoadClient::get(const std::string& target, const std::string& token) {
    return send("GET", target, {}, token);
}

LoadClient::Reply LoadClient::post(const std::string& target, const std::string& body,
                                   const std::string& token) {
    return send("POST", target, body, token);
}
