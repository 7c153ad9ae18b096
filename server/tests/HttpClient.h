#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// A blocking HTTP/1.1 client for the tests: one keep-alive connection to 127.0.0.1:port.
class HttpClient {
public:
    struct Reply {
        unsigned status = 0;
        std::string body;
        std::map<std::string, std::string> headers;  // names in lower case
        nlohmann::json json() const;
        // A header's value ("" when absent); `name` in lower case.
        std::string header(const std::string& name) const;
        // The error's DETAILS value, or "" when the body is not an error answer.
        std::string details() const;
    };
    // Sent in order; a name given twice is sent as two lines.
    using Headers = std::vector<std::pair<std::string, std::string>>;

    explicit HttpClient(unsigned short port);
    ~HttpClient();

    Reply request(const std::string& method, const std::string& target, const std::string& body = {},
                  const Headers& headers = {});
    Reply get(const std::string& target, const std::string& token = {});
    Reply post(const std::string& target, const std::string& body, const std::string& token = {});

    // Sends `bytes` as they are on a new connection and reads one answer.
    static Reply raw(unsigned short port, const std::string& bytes);
    // Sends `bytes` on a new connection and returns everything received until the server closes it.
    static std::string exchange(unsigned short port, const std::string& bytes);

private:
    struct Connection;
    unsigned short port_;
    std::unique_ptr<Connection> connection_;
};
