// Per-address token-bucket rate limiting of requests.

#include "RateLimiter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
// A bucket is refilled only when it is looked at, in proportion to the time since its last update,
// so no timer runs. One mutex guards the map, which is swept once it holds more buckets than this.
constexpr std::size_t pruneAbove = 100000;
}

// A burst below one is raised to one, since a bucket that cannot hold a whole token would refuse
// every request.
RateLimiter::RateLimiter(double perMinute, double burst)
    : perSecond_(perMinute / 60.0), burst_(std::max(burst, 1.0)) {}

unsigned RateLimiter::acquire(const std::string& address, Clock::time_point now) {
    if (perSecond_ <= 0) return 0;
    const std::lock_guard lock(mutex_);
    auto refill = [&](Bucket& bucket) {
        const double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
        bucket.tokens = std::min(burst_, bucket.tokens + std::max(0.0, elapsed) * perSecond_);
        bucket.updated = now;
    };
    if (buckets_.size() > pruneAbove) {
        // Full buckets carry no information: forget them so that many addresses cannot grow the map.
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            refill(it->second);
            it = it->second.tokens >= burst_ ? buckets_.erase(it) : std::next(it);
        }
    }
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
    if (!fresh) refill(it->second);
    if (it->second.tokens >= 1.0) {
        it->second.tokens -= 1.0;
        return 0;
    }
    // With 0.4 tokens left and 0.5 added a second, 0.6 / 0.5 = 1.2 becomes 2.
    return static_cast<unsigned>(std::ceil((1.0 - it->second.tokens) / perSecond_));
}
