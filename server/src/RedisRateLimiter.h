#pragma once
// Rate limits whose buckets live in Redis, so that one budget holds across every server process.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RateLimiter.h"
#include "RedisConnection.h"

// A token bucket per key, kept in Redis (a hash under "cascade:rate:NAME:KEY" that expires once
// it would be full again) and updated by one script with Redis's own clock, so that every server
// draws on the same budget whatever its clock says. While Redis cannot be reached, each server
// falls back to its own buckets (the budget then holds per server), and says so in its log.
class RedisRateLimiter : public RateLimiter {
public:
    RedisRateLimiter(const std::string& url, std::string name, double perMinute, double burst);

    unsigned acquire(const std::string& key, Clock::time_point now) override;

private:
    std::string url_;
    std::string prefix_;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<RedisConnection>> idle_;
    std::atomic<bool> fallingBack_{false};
};
