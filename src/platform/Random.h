#pragma once
// The one global pseudo-random generator. Seeded from the operating system at start, or with a fixed seed
// (--seed N) so that deals repeat.
#include <cstdint>
#include <random>

namespace cascade {

class Random {
public:
    static void seed(uint64_t value);
    static void seedFromSystem();
    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    static float value();  // [0, 1]
    static std::mt19937_64& engine();
};

}  // namespace cascade
