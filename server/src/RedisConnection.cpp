// One hiredis connection to the Redis server given by a redis:// URL, connected again after a failure.

#include "RedisConnection.h"

#include <hiredis/hiredis.h>
#include <openssl/sha.h>
#include <sys/time.h>

#include <charconv>
#include <cstdio>

namespace {

// Splits the URL into its parts once and opens the connection lazily: commands go through
// pipeline(), which calls connect(), queues them in hiredis and then reads one reply for each.
// Replies are copied into plain values, so hiredis's own can be freed at once. A connection
// failure drops the context and throws Broken; the next command then connects, logs in and selects
// the database again. Error replies are returned to the caller, except during that set-up, where
// they also end the connection.
RedisConnection::Reply copy(const redisReply* reply) {
    RedisConnection::Reply out;
    using Type = RedisConnection::Reply::Type;
    switch (reply->type) {
        case REDIS_REPLY_INTEGER:
            out.type = Type::integer;
            out.integer = reply->integer;
            break;
        case REDIS_REPLY_STRING:
            out.type = Type::text;
            out.text.assign(reply->str, reply->len);
            break;
        case REDIS_REPLY_STATUS:
            out.type = Type::status;
            out.text.assign(reply->str, reply->len);
            break;
        case REDIS_REPLY_ERROR:
            out.type = Type::error;
            out.text.assign(reply->str, reply->len);
            break;
        case REDIS_REPLY_ARRAY:
            out.type = Type::array;
            out.elements.reserve(reply->elements);
            for (std::size_t i = 0; i < reply->elements; ++i) out.elements.push_back(copy(reply->element[i]));
            break;
        // A nil reply, or a kind not handled above, stays at the default type, nil.
        default:
            break;
    }
    return out;
}

// The whole text must be one decimal number that fits an int: "63x", an empty text and an
// overflowing value all throw.
int number(std::string_view text, const std::string& what) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw std::invalid_argument("redis URL: " + what + " is not a number");
    return value;
}

}  // namespace

RedisConnection::RedisConnection(const std::string& url, std::chrono::milliseconds timeout)
    : url_(url), timeout_(timeout) {
    constexpr std::string_view scheme = "redis://";
    std::string_view rest = url;
    if (rest.substr(0, scheme.size()) != scheme)
        throw std::invalid_argument("a Redis URL starts with redis://");
    rest.remove_prefix(scheme.size());
    // The last '@' ends the credentials and the first ':' splits them, so "u:p@q@h" gives user
    // "u", password "p@q" and host "h". Taking them off first also keeps a '/' or ':' in the
    // password out of the searches below.
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
        const auto credentials = rest.substr(0, at);
        const auto colon = credentials.find(':');
        if (colon == std::string_view::npos) {
            password_ = credentials;
        } else {
            user_ = credentials.substr(0, colon);
            password_ = credentials.substr(colon + 1);
        }
        rest.remove_prefix(at + 1);
    }
    if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
        const auto db = rest.substr(slash + 1);
        if (!db.empty()) database_ = number(db, "the database number");
        rest = rest.substr(0, slash);
    }
    if (rest.empty()) throw std::invalid_argument("redis URL: no host");
    // HOST, HOST:PORT, [IPV6] or [IPV6]:PORT.
    const auto hostEnd = rest.front() == '[' ? rest.find(']') : std::string_view::npos;
    // For "[::1]:6380" the search starts at the ']', index 4, and finds the port's colon at 5
    // instead of one inside the address.
    const auto colon = rest.find(':', hostEnd == std::string_view::npos ? 0 : hostEnd);
    if (colon != std::string_view::npos) {
        port_ = number(rest.substr(colon + 1), "the port");
        rest = rest.substr(0, colon);
    }
    if (rest.size() >= 2 && rest.front() == '[' && rest.back() == ']') rest = rest.substr(1, rest.size() - 2);
    if (rest.empty()) throw std::invalid_argument("redis URL: no host");
    host_ = rest;
}

RedisConnection::~RedisConnection() {
    drop();
}

std::string RedisConnection::redacted(std::string_view url) {
    std::string out(url);
    const auto scheme = out.find("://");
    const auto at = out.rfind('@');
    if (scheme == std::string::npos || at == std::string::npos || at < scheme) return out;
    const auto colon = out.find(':', scheme + 3);
    // Follows the constructor's split: with a colon the user name stays readable, without one the
    // whole of the credentials is the password and is hidden.
    const auto start = colon != std::string::npos && colon < at ? colon + 1 : scheme + 3;
    out.replace(start, at - start, "***");
    return out;
}

// Clearing the pointer makes a second call harmless and tells connect() to open a new connection.
void RedisConnection::drop() {
    if (context_ != nullptr) redisFree(context_);
    context_ = nullptr;
}

void RedisConnection::connect() {
    if (context_ != nullptr) return;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout_).count();
    // timeval wants whole seconds and the remaining microseconds: 2500 ms becomes 2 and 500000.
    const timeval limit{static_cast<time_t>(micros / 1000000), static_cast<suseconds_t>(micros % 1000000)};
    context_ = redisConnectWithTimeout(host_.c_str(), port_, limit);
    // hiredis reports most failures in a context that still has to be freed, and returns null only
    // when it could not allocate one. The message is copied before drop() frees it.
    if (context_ == nullptr || context_->err != 0) {
        const std::string why = context_ != nullptr ? context_->errstr : "out of memory";
        drop();
        throw Broken("cannot connect to Redis at " + redacted(url_) + ": " + why);
    }
    // The limit given above covers connecting only; this one applies to the later reads and
    // writes.
    redisSetTimeout(context_, limit);
    const auto setUp = [&](const std::vector<std::string>& words, const char* what) {
        // command() comes back into connect(), which returns at once because context_ is already
        // set.
        const auto reply = command(words);
        if (reply.type == Reply::Type::error) {
            drop();
            throw Broken(std::string("Redis refused ") + what + ": " + reply.text);
        }
    };
    if (!password_.empty()) {
        if (user_.empty()) {
            setUp({"AUTH", password_}, "the password");
        } else {
            setUp({"AUTH", user_, password_}, "the user name and password");
        }
    }
    // A new connection starts in database 0, so only another one needs selecting. This follows
    // AUTH because a server that demands a password refuses other commands before it.
    if (database_ != 0) setUp({"SELECT", std::to_string(database_)}, "the database number");
}

RedisConnection::Reply RedisConnection::read() {
    void* raw = nullptr;
    // After a failed read the remaining replies can no longer be matched to their commands, so the
    // connection is given up. The commands may still have run on the server.
    if (redisGetReply(context_, &raw) != REDIS_OK || raw == nullptr) {
        const std::string why = context_->errstr;
        drop();
        throw Broken("redis: " + why);
    }
    auto* reply = static_cast<redisReply*>(raw);
    Reply out = copy(reply);
    freeReplyObject(reply);
    return out;
}

RedisConnection::Reply RedisConnection::command(const std::vector<std::string>& words) {
    return pipeline({words}).front();
}

RedisConnection::Reply RedisConnection::command(std::initializer_list<std::string_view> words) {
    std::vector<std::string> copied;
    copied.reserve(words.size());
    for (const auto word : words) copied.emplace_back(word);
    return command(copied);
}

std::vector<RedisConnection::Reply> RedisConnection::pipeline(
    const std::vector<std::vector<std::string>>& commands) {
    connect();
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const auto& words : commands) {
        // hiredis formats each command into its own output buffer, so both arrays can be reused
        // for the next one. Passing the lengths lets words contain zero bytes.
        argv.clear();
        lengths.clear();
        for (const auto& word : words) {
            argv.push_back(word.data());
            lengths.push_back(word.size());
        }
        if (redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()) !=
            REDIS_OK) {
            const std::string why = context_->errstr;
            // Commands already queued in this context are discarded with it, so they cannot go out
            // ahead of a later call's.
            drop();
            throw Broken("redis: " + why);
        }
    }
    std::vector<Reply> replies;
    replies.reserve(commands.size());
    // The first read sends the queued commands. Reading exactly one reply per command matters: one
    // left behind would be taken for the answer to the next call.
    for (std::size_t i = 0; i < commands.size(); ++i) replies.push_back(read());
    return replies;
}

std::string RedisConnection::scriptSha(std::string_view script) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(script.data()), script.size(), digest);
    std::string hex;
    // Two hex digits and the terminator; the zero padding turns byte 10 into "0a", which keeps the
    // name at 40 characters.
    char pair[3];
    for (const unsigned char byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}
