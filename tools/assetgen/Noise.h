#pragma once
// Deterministic noise: per-lattice hashes, smooth value noise and its fractal sum.
#include <cstdint>

#include "Vec2.h"

namespace cascade::assetgen {

class Noise {
public:
    explicit Noise(std::uint32_t seed) : seed_(seed) {}

    // A value in [0, 1) fixed for each integer lattice point.
    float hash(int x, int y) const;
    // Smoothly interpolated lattice values, in [0, 1).
    float value(Vec2 p) const;
    // Sum of octaves of value noise, each twice as fine and half as strong; in [0, 1).
    float fractal(Vec2 p, int octaves) const;

private:
    std::uint32_t seed_;
};

}  // namespace cascade::assetgen
