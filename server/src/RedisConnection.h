#pragma once
// One hiredis connection to the Redis server given by a redis:// URL, connected again after a failure.

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;

// One connection to Redis, made on first use and again on the first use after it broke. Not
// thread-safe: one user at a time.
class RedisConnection {
public:
    // Redis could not be reached, or the connection broke or timed out.
    class Broken : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // A reply, copied out of hiredis's.
    struct Reply {
        enum class Type { nil, integer, text, status, error, array };
        Type type = Type::nil;
        long long integer = 0;
        std::string text;  // a bulk string, a status or an error
        std::vector<Reply> elements;
    };

    // redis://[[USER]:PASSWORD@]HOST[:PORT][/DB]; throws std::invalid_argument when malformed.
    explicit RedisConnection(const std::string& url,
                             std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;
    ~RedisConnection();

    // Sends one command and returns its reply (an error reply is returned, not thrown).
    Reply command(const std::vector<std::string>& words);
    Reply command(std::initializer_list<std::string_view> words);
    // Sends every command in one write and returns their replies in order (a pipeline).
    std::vector<Reply> pipeline(const std::vector<std::vector<std::string>>& commands);

    // The URL with its password replaced by "***", for messages.
    static std::string redacted(std::string_view url);
    // The name EVALSHA knows a Lua script by: the hex SHA-1 of its text.
    static std::string scriptSha(std::string_view script);

private:
    void connect();
    Reply read();
    void drop();

    std::string host_;
    int port_ = 6379;
    std::string user_;
    std::string password_;
    int database_ = 0;
    std::string url_;
    std::chrono::milliseconds timeout_;
    redisContext* context_ = nullptr;
};
