#pragma once

#include <memory>
#include <string>
#include <vector>

// One blocking connection to redis-server speaking RESP, used by one load thread. Just enough
// for the commands the comparison sends: each reply is read whole and returned flattened.
class RedisClient {
public:
    struct Reply {
        bool error = false;
        long long integer = 0;              // an integer reply
        std::vector<std::string> elements;  // a bulk string, or the bulk strings of an array
    };

    RedisClient(const std::string& address, unsigned short port);
    ~RedisClient();

    Reply command(const std::vector<std::string>& words);

private:
    struct Connection;
    void parse(Reply& reply);
    std::string line();
    std::string bytes(std::size_t count);

    std::unique_ptr<Connection> connection_;
};
