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
    virtual ~RateLimiter() = default;

    // 0 when the request may go ahead (and is counted), otherwise the seconds to wait.
    virtual unsigned acquire(const std::string& address, Clock::time_point now);

protected:
    double perMinute() const { return perSecond_ * 60.0; }
    double burst() const { return burst_; }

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
