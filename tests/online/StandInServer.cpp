/*
 * Serves scripted bytes over plain sockets. One thread accepts connections and starts a thread
 * running serve for each, which reads a request, notes its path, asks the handler and sends the
 * reply. The lock guards the path and connection lists, and the stopping flag ends the loops when
 * the server is destroyed.
 */
#include "StandInServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace cascade::test {

StandInServer::StandInServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves the port at 0, so the system picks a free one, which getsockname
    // reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 64) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("stand-in server: no loopback port");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] {
        while (!stopping_) {
            pollfd waiting{listener_, POLLIN, 0};
            // The 50 ms limit lets the loop look at the stopping flag even when nobody connects.
            if (poll(&waiting, 1, 50) <= 0) continue;
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const std::lock_guard guard(lock_);
            connections_.emplace_back([this, client] { serve(client); });
        }
    });
}

StandInServer::~StandInServer() {
    stopping_ = true;
    wake_.notify_all();
    // The acceptor goes first: once it has ended, the connection list can't grow while it is
    // walked without the lock.
    acceptor_.join();
    for (auto& connection : connections_) connection.join();
    close(listener_);
}

std::vector<std::string> StandInServer::paths() {
    const std::lock_guard guard(lock_);
    return paths_;
}

void StandInServer::serve(int client) {
    std::string request;
    char buffer[4096];
    // The head, then as much body as Content-Length says.
    size_t headEnd = std::string::npos;
    size_t wanted = 0;
    while (!stopping_) {
        pollfd waiting{client, POLLIN, 0};
        if (poll(&waiting, 1, 50) <= 0) continue;
        const ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<size_t>(got));
        if (headEnd == std::string::npos) {
            headEnd = request.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const auto field = request.find("Content-Length: ");
                // Total bytes to read: a head ending at 100 with a length of 25 gives 100 + 4 + 25
                // = 129. The 16 skips the field name, colon and space; without the field the body
                // counts as empty.
                wanted =
                    headEnd + 4 +
                    (field != std::string::npos && field < headEnd ? std::stoul(request.substr(field + 16))
                                                                   : 0);
            }
        }
        if (headEnd != std::string::npos && request.size() >= wanted) break;
    }
    // A connection that closes before its head is complete gets no reply and leaves no path.
    if (headEnd != std::string::npos) {
        const auto space = request.find(' ');
        const std::string method = request.substr(0, space);
        // The text between the first two spaces: "GET /health HTTP/1.1" gives "/health".
        const std::string path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
        {
            const std::lock_guard guard(lock_);
            paths_.push_back(path);
        }
        // Called on the connection's thread and outside the lock, so handlers of several
        // connections may run at the same time. The path is already noted, even if the reply is
        // late.
        const Reply reply = handler_(method, path);
        if (reply.delay > 0) {
            std::unique_lock wait(lock_);
            wake_.wait_for(wait, std::chrono::duration<double>(reply.delay),
                           [this] { return stopping_.load(); });
        }
        // A client that has given up would otherwise raise SIGPIPE here and end the test process.
        if (!stopping_) send(client, reply.raw.data(), reply.raw.size(), MSG_NOSIGNAL);
    }
    close(client);
}

StandInServer::Reply StandInServer::answer(int status, const std::string& body,
                                           const std::string& contentType) {
    return {"HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + contentType +
                "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body,
            0};
}

StandInServer::Reply StandInServer::session() {
    // Tests look for user id 77 in the settings to tell that this sign-in was taken.
    return answer(
        200, R"({"userId":"77","authToken":"t0123456789012345678901234567890123456789ab","expiresAt":1})");
}

}  // namespace cascade::test
