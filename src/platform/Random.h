#pragma once
// The one global pseudo-random generator. Seeded from the operating system at start, or with a fixed seed
// (--seed N) so that deals repeat.
#include <cstdint>
#include <random>
#include <vector>

namespace cascade {

class Random {
public:
    static void seed(uint64_t value);
    static void seedFromSystem();
    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    static std::mt19937_64& engine();
    // Test automation: the next integer draws answer these values, in order (each clamped into its range).
    static void forceNext(std::vector<int> values);
};

}  // namespace cascade
