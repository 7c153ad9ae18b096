#include "platform/Random.h"

#include <algorithm>
#include <cmath>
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

// The engine's numbers are mapped to ranges here rather than by the standard distributions, whose mapping
// each C++ library chooses for itself (GCC's and LLVM's differ), so that one seed deals the same game on the
// desktop and in the browser. The mappings are those of GCC's library, so the desktop's deals stay as they
// were.

// The high and the low 64 bits of a * b.
void multiply(uint64_t a, uint64_t b, uint64_t& high, uint64_t& low) {
    const uint64_t aLow = a & 0xffffffffu, aHigh = a >> 32, bLow = b & 0xffffffffu, bHigh = b >> 32;
    const uint64_t lowLow = aLow * bLow, lowHigh = aLow * bHigh, highLow = aHigh * bLow;
    const uint64_t middle = (lowLow >> 32) + (lowHigh & 0xffffffffu) + (highLow & 0xffffffffu);
    high = aHigh * bHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
    low = (middle << 32) | (lowLow & 0xffffffffu);
}

// A uniform number in [0, range) for range >= 1: the high half of draw * range, drawing again while the low
// half falls where the results would not be equally likely (Lemire, "Fast Random Integer Generation in an
// Interval", 2019).
uint64_t below(uint64_t range) {
    uint64_t high = 0, low = 0;
    multiply(Random::engine()(), range, high, low);
    if (low < range) {
        const uint64_t threshold = (0 - range) % range;
        while (low < threshold) multiply(Random::engine()(), range, high, low);
    }
    return high;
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
    const uint64_t span = static_cast<uint64_t>(maxExclusive) - static_cast<uint64_t>(minInclusive);
    return static_cast<int>(static_cast<uint64_t>(minInclusive) + below(span));
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    // One draw scaled to [0, 1), as float: 2^64 is exact in a float.
    float unit = static_cast<float>(engine()()) / 18446744073709551616.0f;
    if (unit >= 1.0f) unit = std::nextafter(1.0f, 0.0f);
    return unit * (maxInclusive - minInclusive) + minInclusive;
}

}  // namespace cascade
