#pragma once
// One HTTP/1.1 connection: reads requests, hands them to the ApiHandler, writes the answers, logs each one.

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/range/iterator_range.hpp>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ApiHandler.h"
#include "ConnectionLimits.h"
#include "Logger.h"

// What the server shares with its open connections: the count of requests under way and the stop.
// Once stopping, every connection answers the requests it has already read and then closes;
// a connection waiting for its next request closes at once.
class Connections {
public:
    class Member {
    public:
        virtual ~Member() = default;
        // Called on any thread; the connection acts on it on its own event loop.
        virtual void serverStopping() = 0;
    };

    std::atomic<int> inFlight{0};

    // A connection that joins after the stop is told at once.
    void add(Member* member, const std::weak_ptr<Member>& handle) {
        {
            const std::lock_guard lock(mutex_);
            if (!stopping_) {
                members_.emplace(member, handle);
                return;
            }
        }
        member->serverStopping();
    }
    void remove(Member* member) {
        const std::lock_guard lock(mutex_);
        members_.erase(member);
    }
    void stop() {
        std::vector<std::shared_ptr<Member>> live;
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            for (const auto& [member, handle] : members_) {
                if (auto alive = handle.lock()) live.push_back(std::move(alive));
            }
        }
        for (const auto& member : live) member->serverStopping();
    }

private:
    std::mutex mutex_;
    bool stopping_ = false;
    std::unordered_map<Member*, std::weak_ptr<Member>> members_;
};

// One client connection: reads HTTP/1.1 requests within the protocol's size limits, hands them
// to the ApiHandler one at a time, writes the answers and logs one line per request. Stream is
// a plain TCP stream or a TLS stream over one.
template <class Stream>
class HttpSession : public Connections::Member, public std::enable_shared_from_this<HttpSession<Stream>> {
public:
    static constexpr std::size_t headerLimit = 8192;
    static constexpr std::size_t bodyLimit = 16384;
    // What a connection may have read and not yet parsed: a whole header and body at most. A
    // chunk-size line or anything else that would need more is refused.
    static constexpr std::size_t readLimit = headerLimit + bodyLimit;
    static constexpr std::chrono::seconds idleTimeout{30};
    // A new connection must start its request (or, with TLS, finish its handshake) this soon.
    static constexpr std::chrono::seconds firstByteTimeout{5};
    // Writing an answer may take the idle time-out plus one second for each this many bytes of body.
    static constexpr std::size_t slowLinkBytesPerSecond = std::size_t{32} * 1024;
    static constexpr bool tls = !std::is_same_v<Stream, boost::beast::tcp_stream>;

    template <class... StreamArgs>
    HttpSession(ApiHandler& handler, Connections& connections, ConnectionLimits::Slot slot,
                StreamArgs&&... streamArgs)
        : stream_(std::forward<StreamArgs>(streamArgs)...),
          handler_(handler),
          connections_(connections),
          slot_(std::move(slot)) {
        boost::system::error_code error;
        const auto endpoint = lowest().socket().remote_endpoint(error);
        if (!error) peer_ = endpoint.address();
    }
    ~HttpSession() override { connections_.remove(this); }

    void start() {
        connections_.add(this, this->weak_from_this());
        boost::asio::dispatch(stream_.get_executor(), [self = this->shared_from_this()] {
            self->lowest().expires_after(firstByteTimeout);
            if constexpr (tls) {
                self->stream_.async_handshake(boost::asio::ssl::stream_base::server,
                                              [self](boost::system::error_code error) {
                                                  if (!error) self->readRequest();
                                              });
            } else {
                self->awaitRequest();
            }
        });
    }

    void serverStopping() override {
        boost::asio::dispatch(stream_.get_executor(), [self = this->shared_from_this()] {
            self->stopping_ = true;
            // A request being handled is answered first; a wait for the next one ends now.
            if (self->reading_) self->lowest().cancel();
        });
    }

    // True when a header block (up to and including its blank line) continues a field on a line
    // that starts with a space or tab (obsolete line folding), which the server refuses.
    static bool hasFoldedLine(std::string_view header) {
        for (auto at = header.find("\r\n"); at != std::string_view::npos; at = header.find("\r\n", at + 2)) {
            if (at + 2 < header.size() && (header[at + 2] == ' ' || header[at + 2] == '\t')) return true;
        }
        return false;
    }

    // Every X-Forwarded-For line of a request as one list, in order: a client may send a line of
    // its own before a proxy adds its line.
    static std::string forwardedFor(const boost::beast::http::fields& fields) {
        std::string list;
        for (const auto& line : boost::make_iterator_range(fields.equal_range("X-Forwarded-For"))) {
            if (!list.empty()) list += ", ";
            list += line.value();
        }
        return list;
    }

private:
    using Clock = std::chrono::steady_clock;
    using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;

    boost::beast::tcp_stream& lowest() { return boost::beast::get_lowest_layer(stream_); }

    std::string_view buffered() const {
        const auto data = buffer_.data();
        return {static_cast<const char*>(data.data()), data.size()};
    }

    // After a TLS handshake or an answer: the connection has spoken, so the idle time-out applies.
    void readRequest() {
        awaitingFirstByte_ = false;
        lowest().expires_after(idleTimeout);
        awaitRequest();
    }

    // Reads the next request unless the server is stopping, which closes the connection instead.
    void awaitRequest() {
        if (stopping_) {
            close();
            return;
        }
        reading_ = true;
        readHeader();
    }

    // Reads until the buffer holds a whole header block, so that its raw lines can be checked
    // before the parser (which would join folded lines) sees them.
    void readHeader() {
        const auto bytes = buffered();
        const auto end = bytes.find("\r\n\r\n");
        if (end != std::string_view::npos) {
            if (hasFoldedLine(bytes.substr(0, end + 4))) {
                reading_ = false;
                fail(ApiError(400, "BAD_REQUEST", "a header field is folded onto a second line"));
                return;
            }
            readMessage();
            return;
        }
        // Longer than any allowed header: the parser answers HEADERS_TOO_LARGE.
        if (bytes.size() > headerLimit) {
            readMessage();
            return;
        }
        const std::size_t room = std::min<std::size_t>(4096, buffer_.max_size() - buffer_.size());
        stream_.async_read_some(
            buffer_.prepare(room),
            [self = this->shared_from_this()](boost::system::error_code error, std::size_t bytes) {
                self->buffer_.commit(bytes);
                // A dropped, idle or silent connection gets no answer.
                if (error) {
                    self->close();
                    return;
                }
                // The first bytes end the first-byte time-out; the request then has the idle one.
                if (std::exchange(self->awaitingFirstByte_, false)) self->lowest().expires_after(idleTimeout);
                self->readHeader();
            });
    }

    void readMessage() {
        parser_.emplace();
        parser_->header_limit(headerLimit);
        parser_->body_limit(bodyLimit);
        boost::beast::http::async_read(
            stream_, buffer_, *parser_,
            [self = this->shared_from_this()](boost::system::error_code error, std::size_t) {
                self->onRead(error);
            });
    }

    void onRead(boost::system::error_code error) {
        namespace http = boost::beast::http;
        reading_ = false;
        started_ = Clock::now();
        if (error) {
            // Only a request the parser rejected gets an answer; a dropped or idle connection does not.
            if (error.category() != http::make_error_code(http::error::end_of_stream).category() ||
                error == http::error::end_of_stream || error == http::error::partial_message) {
                close();
                return;
            }
            if (error == http::error::header_limit) {
                fail(ApiError(431, "HEADERS_TOO_LARGE", "the request header is larger than 8192 bytes"));
            } else if (error == http::error::body_limit) {
                fail(ApiError(413, "BODY_TOO_LARGE", "the request body is larger than 16384 bytes"));
            } else if (error == http::error::buffer_overflow) {
                fail(ApiError(400, "BAD_REQUEST", "a line of the request is longer than the server reads"));
            } else {
                fail(ApiError(400, "BAD_REQUEST", "the request is not valid HTTP/1.1"));
            }
            return;
        }
        auto message = parser_->release();
        ApiHandler::Request request;
        request.method = std::string(message.method_string());
        request.target = std::string(message.target());
        request.body = std::move(message.body());
        request.authorization = std::string(message[http::field::authorization]);
        request.forwardedFor = forwardedFor(message);
        request.acceptEncoding = std::string(message[http::field::accept_encoding]);
        request.ifNoneMatch = std::string(message[http::field::if_none_match]);
        request.ifModifiedSince = std::string(message[http::field::if_modified_since]);
        request.peer = peer_;
        // The client has gone when its side of the connection reads as closed. Peeking leaves
        // any pipelined bytes in place; the reply keeps this session (and so the socket) alive.
        request.clientWaiting = [fd = lowest().socket().native_handle()] {
            char byte = 0;
            const auto got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            return got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
        };
        logTarget_ = request.method + " " + Logger::printable(request.target);
        const bool keepAlive = message.keep_alive();
        headRequest_ = message.method() == http::verb::head;
        ++connections_.inFlight;
        handler_.handle(
            std::move(request), [self = this->shared_from_this(), keepAlive](ApiHandler::Response response) {
                boost::asio::dispatch(self->stream_.get_executor(),
                                      [self, keepAlive, response = std::move(response)]() mutable {
                                          self->write(std::move(response), keepAlive, true);
                                      });
            });
    }

    // Answers a request that could not be read, then closes the connection.
    void fail(const ApiError& error) {
        logTarget_ = "- -";
        headRequest_ = false;
        write(ApiHandler::errorResponse(error), false, false);
    }

    void write(ApiHandler::Response answer, bool keepAlive, bool counted) {
        namespace http = boost::beast::http;
        if (stopping_) keepAlive = false;
        response_.emplace(static_cast<http::status>(answer.status), 11);
        response_->set(http::field::server, "cascade-server");
        if (!answer.contentType.empty()) response_->set(http::field::content_type, answer.contentType);
        for (const auto& [name, value] : answer.headers) response_->set(name, value);
        response_->body() = std::move(answer.body);
        response_->keep_alive(keepAlive);
        response_->prepare_payload();
        // An answer to HEAD keeps its Content-Length but carries no body.
        if (headRequest_) response_->body().clear();
        // A large file (the web game) gets the time a slow phone link needs on top.
        lowest().expires_after(idleTimeout +
                               std::chrono::seconds(response_->body().size() / slowLinkBytesPerSecond));
        http::async_write(stream_, *response_,
                          [self = this->shared_from_this(), keepAlive, counted](
                              boost::system::error_code error, std::size_t bytes) {
                              self->onWrite(error, bytes, keepAlive, counted);
                          });
    }

    void onWrite(boost::system::error_code error, std::size_t bytes, bool keepAlive, bool counted) {
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_).count();
        char timing[32];
        std::snprintf(timing, sizeof timing, "%.3fms", static_cast<double>(micros) / 1000.0);
        Logger::line(peer_.to_string() + " \"" + logTarget_ + "\" " +
                     std::to_string(response_->result_int()) + " " + std::to_string(bytes) + "B " + timing);
        if (counted) --connections_.inFlight;
        if (error) return;
        if (keepAlive && !stopping_) {
            readRequest();
        } else {
            close();
        }
    }

    // Stops sending, then reads and drops what the client still sends (such as the rest of an
    // over-long body) for a moment, so that closing does not reset the connection before the
    // client has read the answer.
    void close() {
        boost::system::error_code ignored;
        if constexpr (tls) {
            lowest().expires_after(std::chrono::seconds(2));
            stream_.async_shutdown([self = this->shared_from_this()](boost::system::error_code) {
                boost::system::error_code ignoredToo;
                self->lowest().socket().close(ignoredToo);
            });
        } else {
            lowest().socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
            lowest().expires_after(std::chrono::seconds(2));
            drain();
        }
    }

    void drain() {
        lowest().async_read_some(
            boost::asio::buffer(discard_),
            [self = this->shared_from_this()](boost::system::error_code error, std::size_t) {
                if (error) {
                    boost::system::error_code ignored;
                    self->lowest().socket().close(ignored);
                    return;
                }
                self->drain();
            });
    }

    Stream stream_;
    ApiHandler& handler_;
    Connections& connections_;
    ConnectionLimits::Slot slot_;
    boost::asio::ip::address peer_;
    boost::beast::flat_buffer buffer_{readLimit};
    std::optional<Parser> parser_;
    std::optional<boost::beast::http::response<boost::beast::http::string_body>> response_;
    std::string logTarget_;
    bool headRequest_ = false;
    bool awaitingFirstByte_ = true;
    bool reading_ = false;   // waiting for (or reading) the next request
    bool stopping_ = false;  // the server is stopping: answer what was read, then close
    Clock::time_point started_;
    std::array<char, 4096> discard_{};
};
