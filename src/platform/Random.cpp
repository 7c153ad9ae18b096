#include "platform/Random.h"

#include <algorithm>
#include <deque>

namespace cascade {

std::mt19937_64& Random::engine() {
    static std::mt19937_64 generator{std::random_device{}()};
    return generator;
}

void Random::seed(uint64_t value) {
    engine().seed(value);
}

void Random::seedFromSystem() {
    std::random_device device;
    engine().seed((static_cast<uint64_t>(device()) << 32) ^ device());
}

namespace {
std::deque<int>& forced() {
    static std::deque<int> values;
    return values;
}
}  // namespace

void Random::forceNext(std::vector<int> values) {
    forced().assign(values.begin(), values.end());
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    if (!forced().empty()) {
        const int v = forced().front();
        forced().pop_front();
        return std::clamp(v, minInclusive, maxExclusive - 1);
    }
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(engine());
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    return std::uniform_real_distribution<float>(minInclusive, maxInclusive)(engine());
}

}  // namespace cascade
