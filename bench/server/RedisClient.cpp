/*
 * Sends one Redis command at a time over a blocking TCP socket and waits for its whole reply. The
 * reply is parsed by its first character, with header lines and counted payloads taken from one
 * shared buffer. Bytes received past the current piece stay there for the next one, so reads have
 * to go through that buffer in order.
 */
#include "RedisClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <istream>
#include <stdexcept>

namespace asio = boost::asio;

struct RedisClient::Connection {
    // Declared before the socket, which is built on it and has to be destroyed first.
    asio::io_context io;
    asio::ip::tcp::socket socket{io};
    asio::streambuf buffer;
};

RedisClient::RedisClient(const std::string& address, unsigned short port)
    : connection_(std::make_unique<Connection>()) {
    connection_->socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address(address), port));
    connection_->socket.set_option(asio::ip::tcp::no_delay(true));
}

// Defined here, where Connection is a complete type, because the unique_ptr has to delete it.
RedisClient::~RedisClient() = default;

RedisClient::Reply RedisClient::command(const std::vector<std::string>& words) {
    std::string out = "*" + std::to_string(words.size()) + "\r\n";
    // The length counts bytes, so a word may itself hold line breaks: GET goes out as $3, then
    // GET, each ended by CR LF.
    for (const auto& word : words) out += "$" + std::to_string(word.size()) + "\r\n" + word + "\r\n";
    asio::write(connection_->socket, asio::buffer(out));
    Reply reply;
    parse(reply);
    return reply;
}

std::string RedisClient::line() {
    asio::read_until(connection_->socket, connection_->buffer, "\r\n");
    std::istream in(&connection_->buffer);
    std::string text;
    std::getline(in, text);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

std::string RedisClient::bytes(std::size_t count) {
    auto& buffer = connection_->buffer;
    // The extra 2 is the CR LF after the payload: for count 5 with 3 bytes already buffered, 4
    // more are read.
    if (buffer.size() < count + 2)
        asio::read(connection_->socket, buffer, asio::transfer_exactly(count + 2 - buffer.size()));
    std::string text(asio::buffers_begin(buffer.data()),
                     asio::buffers_begin(buffer.data()) + static_cast<std::ptrdiff_t>(count));
    buffer.consume(count + 2);
    return text;
}

void RedisClient::parse(Reply& reply) {
    const std::string head = line();
    if (head.empty()) throw std::runtime_error("redis: empty reply");
    const std::string rest = head.substr(1);
    switch (head[0]) {
        case '+':
            reply.elements.push_back(rest);
            return;
        case '-':
            reply.error = true;
            reply.elements.push_back(rest);
            return;
        case ':':
            reply.integer = std::stoll(rest);
            return;
        case '$': {
            const long long size = std::stoll(rest);
            // A size of -1 is the null reply and adds no element, while 0 adds an empty string.
            if (size >= 0) reply.elements.push_back(bytes(static_cast<std::size_t>(size)));
            return;
        }
        case '*': {
            const long long count = std::stoll(rest);
            // Elements of nested arrays land in the same flat list; a count of 0 or -1 adds
            // nothing.
            for (long long i = 0; i < count; ++i) parse(reply);
            return;
        }
        default:
            throw std::runtime_error("redis: unexpected reply " + head);
    }
}
