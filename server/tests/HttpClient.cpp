#include "HttpClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <cstdint>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct HttpClient::Connection {
    asio::io_context io;
    beast::tcp_stream stream{io};
    beast::flat_buffer buffer;
    bool open = false;
};

namespace {

HttpClient::Reply toReply(http::response<http::string_body>& response) {
    HttpClient::Reply reply;
    reply.status = response.result_int();
    reply.body = std::move(response.body());
    for (const auto& field : response) {
        std::string name(field.name_string());
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        reply.headers[name] = std::string(field.value());
    }
    return reply;
}

}  // namespace

nlohmann::json HttpClient::Reply::json() const {
    return nlohmann::json::parse(body, nullptr, false);
}

std::string HttpClient::Reply::header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::string HttpClient::Reply::details() const {
    const auto parsed = json();
    if (!parsed.is_object() || !parsed.contains("error") || !parsed["error"].is_object()) return {};
    return parsed["error"].value("DETAILS", "");
}

HttpClient::HttpClient(unsigned short port) : port_(port), connection_(std::make_unique<Connection>()) {}

HttpClient::~HttpClient() = default;

HttpClient::Reply HttpClient::request(const std::string& method, const std::string& target,
                                      const std::string& body, const Headers& headers) {
    for (int attempt = 0;; ++attempt) {
        auto& c = *connection_;
        try {
            if (!c.open) {
                c.stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_));
                c.open = true;
            }
            http::request<http::string_body> request(http::string_to_verb(method), target, 11);
            request.set(http::field::host, "127.0.0.1");
            for (const auto& [name, value] : headers) request.insert(name, value);
            request.body() = body;
            if (!body.empty() || method == "POST") request.prepare_payload();
            http::write(c.stream, request);
            http::response_parser<http::string_body> parser;
            parser.body_limit(std::uint64_t{64} << 20);
            // An answer to HEAD has a Content-Length but no body.
            parser.skip(method == "HEAD");
            http::read(c.stream, c.buffer, parser);
            auto response = parser.release();
            if (!response.keep_alive()) {
                beast::error_code ignored;
                c.stream.socket().close(ignored);
                c.open = false;
                c.buffer.clear();
            }
            return toReply(response);
        } catch (const std::exception&) {
            // A connection the server closed between requests: retry once on a fresh one.
            connection_ = std::make_unique<Connection>();
            if (attempt > 0) throw;
        }
    }
}

HttpClient::Reply HttpClient::get(const std::string& target, const std::string& token) {
    Headers headers;
    if (!token.empty()) headers.emplace_back("Authorization", "Bearer " + token);
    return request("GET", target, {}, headers);
}

HttpClient::Reply HttpClient::post(const std::string& target, const std::string& body,
                                   const std::string& token) {
    Headers headers;
    if (!token.empty()) headers.emplace_back("Authorization", "Bearer " + token);
    return request("POST", target, body, headers);
}

HttpClient::Reply HttpClient::raw(unsigned short port, const std::string& bytes) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    beast::error_code error;
    asio::write(socket, asio::buffer(bytes), error);
    socket.shutdown(tcp::socket::shutdown_send, error);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(1 << 20);
    http::read(socket, buffer, parser, error);
    if (error && !parser.is_header_done()) return Reply{};
    return toReply(parser.get());
}

std::string HttpClient::exchange(unsigned short port, const std::string& bytes) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    beast::error_code error;
    asio::write(socket, asio::buffer(bytes), error);
    std::string received;
    char buffer[4096];
    for (;;) {
        const std::size_t got = socket.read_some(asio::buffer(buffer), error);
        if (error) break;
        received.append(buffer, got);
    }
    return received;
}
