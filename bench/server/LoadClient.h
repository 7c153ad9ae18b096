/*
 * Declares a client that connects on its first request, not in its constructor, and keeps the
 * connection's Boost types out of this header.
 */
#pragma once

#include <memory>
#include <string>

// One keep-alive HTTP/1.1 connection to cascade-server, used by one load thread.
class LoadClient {
public:
    struct Reply {
        unsigned status = 0;
        std::string body;
    };

    // The address must be a numeric IP address; no host name is looked up.
    LoadClient(const std::string& address, unsigned short port);
    ~LoadClient();

    Reply get(const std::string& target, const std::string& token);
    Reply post(const std::string& target, const std::string& body, const std::string& token = {});

private:
    struct Connection;
    Reply send(const std::string& method, const std::string& target, const std::string& body,
               const std::string& token);

    std::string address_;
    unsigned short port_;
    std::unique_ptr<Connection> connection_;
};
