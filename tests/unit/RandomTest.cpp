// The game's random numbers are the same on every platform: Random maps the engine's numbers itself, the way
// GCC's library does, so a seed deals the desktop's game in the browser too (whose library maps them
// otherwise).
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "platform/Random.h"

namespace cascade {
namespace {

// Ranges around the edges: one value, small decks, negative bounds, wide spans.
const std::vector<std::pair<int, int>> kRanges = {{0, 1},  {0, 2},     {0, 52},     {1, 14},
                                                  {-5, 5}, {-100, -3}, {0, 1000},   {-2147483647, 2147483647},
                                                  {0, 3},  {7, 8},     {0, 1 << 30}};

#if defined(__GLIBCXX__)
TEST(Random, WholeNumbersAreThoseOfGccsDistributionForTheSameSeed) {
    for (const uint64_t seed : {0ull, 1ull, 7ull, 42ull, 123456789ull, 18446744073709551615ull}) {
        Random::seed(seed);
        std::mt19937_64 reference(seed);
        for (int round = 0; round < 200; ++round)
            for (const auto& [from, to] : kRanges)
                ASSERT_EQ(Random::Range(from, to),
                          std::uniform_int_distribution<int>(from, to - 1)(reference))
                    << "seed " << seed << ", range [" << from << ", " << to << "), round " << round;
    }
}

TEST(Random, FloatsAreThoseOfGccsDistributionForTheSameSeed) {
    for (const uint64_t seed : {0ull, 3ull, 99ull}) {
        Random::seed(seed);
        std::mt19937_64 reference(seed);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(Random::Range(-2.5f, 10.0f),
                      std::uniform_real_distribution<float>(-2.5f, 10.0f)(reference))
                << "seed " << seed << ", draw " << i;
    }
}
#endif

TEST(Random, WholeNumbersStayInTheirRangeAndReachBothEnds) {
    Random::seed(5);
    for (const auto& [from, to] : kRanges) {
        if (to - static_cast<long long>(from) > 100) continue;
        bool low = false, high = false;
        for (int i = 0; i < 5000; ++i) {
            const int v = Random::Range(from, to);
            ASSERT_GE(v, from);
            ASSERT_LT(v, to);
            low = low || v == from;
            high = high || v == to - 1;
        }
        EXPECT_TRUE(low && high) << "[" << from << ", " << to << ")";
    }
    EXPECT_EQ(Random::Range(4, 4), 4);
    EXPECT_EQ(Random::Range(4, 2), 4);
}

}  // namespace
}  // namespace cascade
