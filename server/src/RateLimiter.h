#pragma once
// Per-address token-bucket rate limiting of requests.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

// A token bucket per client address: `burst` requests at once, refilled at `perMinute`.
// A rate of zero or less turns the limit off. Thread-safe.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    RateLimiter(double perMinute, double burst);

    // 0 when the request may go ahead (and is counted), otherwise the seconds to wait.
    unsigned acquire(const std::string& address, Clock::time_point now);

private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };

    double perSecond_;
    double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};
