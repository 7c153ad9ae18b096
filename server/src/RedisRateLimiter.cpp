// Rate limits whose buckets live in Redis, so that one budget holds across every server process.

#include "RedisRateLimiter.h"

#include <cstdio>

#include "Logger.h"

namespace {

// KEYS[1] the bucket; ARGV[1] tokens a second, ARGV[2] the burst. Returns 0 when a token was taken,
// otherwise the whole seconds until one is there. A refused request leaves the bucket as it was.
const std::string bucketScript = R"lua(
local now = redis.call('TIME')
local t = tonumber(now[1]) + tonumber(now[2]) / 1000000
local rate = tonumber(ARGV[1])
local burst = tonumber(ARGV[2])
local state = redis.call('HMGET', KEYS[1], 't', 'n')
local tokens = burst
if state[1] then
  tokens = math.min(burst, tonumber(state[2]) + math.max(0, t - tonumber(state[1])) * rate)
end
if tokens >= 1 then
  redis.call('HSET', KEYS[1], 't', string.format('%.6f', t), 'n', string.format('%.17g', tokens - 1))
  redis.call('PEXPIRE', KEYS[1], math.ceil(burst / rate * 1000) + 1000)
  return 0
end
return math.ceil((1 - tokens) / rate)
)lua";

// Seventeen significant digits bring any double back unchanged when Redis turns the text into a
// number. std::to_string keeps six decimals, so a limit of 1 a minute (a rate of 1/60) would
// arrive as 0.016667.
std::string decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

const std::string bucketSha = RedisConnection::scriptSha(bucketScript);

}  // namespace

// Opens no connection; acquire() does that on demand. The base class gets the same rate and burst
// because its own buckets take over while Redis fails.
RedisRateLimiter::RedisRateLimiter(const std::string& url, std::string name, double perMinute, double burst)
    : RateLimiter(perMinute, burst), url_(url), prefix_("cascade:rate:" + std::move(name) + ":") {}

unsigned RedisRateLimiter::acquire(const std::string& key, Clock::time_point now) {
    // A rate of zero or less means no limit. Leaving here also keeps the script from dividing by a
    // zero rate.
    if (perMinute() <= 0) return 0;
    std::unique_ptr<RedisConnection> redis;
    {
        // The lock covers only the pool, not the round trip. The connection taken belongs to this
        // call alone, so one that fails is destroyed with the call and does not return to the
        // pool.
        const std::lock_guard lock(poolMutex_);
        if (!idle_.empty()) {
            redis = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    if (!redis) redis = std::make_unique<RedisConnection>(url_, std::chrono::milliseconds(500));
    try {
        std::vector<std::string> words{
            "EVALSHA", bucketSha, "1", prefix_ + key, decimal(perMinute() / 60.0), decimal(burst())};
        auto reply = redis->command(words);
        // Redis forgets cached scripts when it restarts. EVAL takes the same key count, key and
        // arguments, and caches the script again for later EVALSHA calls.
        if (reply.type == RedisConnection::Reply::Type::error && reply.text.rfind("NOSCRIPT", 0) == 0) {
            words[0] = "EVAL";
            words[1] = bucketScript;
            reply = redis->command(words);
        }
        if (reply.type != RedisConnection::Reply::Type::integer)
            throw RedisConnection::Broken("redis: " + reply.text);
        {
            const std::lock_guard lock(poolMutex_);
            idle_.push_back(std::move(redis));
        }
        if (fallingBack_.exchange(false)) Logger::line("rate limits: shared in Redis again");
        // Zero admits the request; otherwise this is the wait. At 6 a minute the rate is 0.1, so a
        // bucket holding 0.25 tokens gives 0.75 / 0.1 = 7.5, rounded up to 8 seconds.
        return static_cast<unsigned>(reply.integer);
    } catch (const RedisConnection::Broken& error) {
        if (!fallingBack_.exchange(true)) {
            Logger::line(std::string("rate limits: ") + error.what() +
                         "; each server keeps its own budget meanwhile");
        }
        return RateLimiter::acquire(key, now);
    }
}
