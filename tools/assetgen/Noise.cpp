/*
 * Turns a seed and a point into a repeatable pseudo-random value without storing a table. Fractal
 * noise sums calls to value, which blends the hashes of the four lattice corners around the point,
 * so the same seed and point give the same result.
 */
#include "Noise.h"

#include <cmath>

namespace cascade::assetgen {

float Noise::hash(int x, int y) const {
    std::uint32_t h =
        seed_ ^ (static_cast<std::uint32_t>(x) * 0x8DA6B343u) ^ (static_cast<std::uint32_t>(y) * 0xD8163841u);
    h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
    h = (h ^ (h >> 12)) * 0x297A2D39u;
    h ^= h >> 15;
    // Dropping 8 bits leaves 24, which a float holds exactly, so the largest result is
    // 16777215/16777216 and never rounds up to 1.
    return static_cast<float>(h >> 8) / 16777216.0f;
}

float Noise::value(Vec2 p) const {
    // Floor, not a plain cast, keeps cells continuous below zero: -0.25 falls in cell -1 with
    // fraction 0.75.
    const float fx = std::floor(p.x), fy = std::floor(p.y);
    const int x = static_cast<int>(fx), y = static_cast<int>(fy);
    float tx = p.x - fx, ty = p.y - fy;
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    const float a = hash(x, y), b = hash(x + 1, y), c = hash(x, y + 1), d = hash(x + 1, y + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Noise::fractal(Vec2 p, int octaves) const {
    float sum = 0.0f, weight = 0.5f, total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += value(p) * weight;
        total += weight;
        p = p * 2.0f + Vec2{17.3f, 9.1f};
        weight *= 0.5f;
    }
    // Dividing by the weights used keeps the range whatever the octave count: three octaves total
    // 0.875. At least one octave is needed, or this is 0/0.
    return sum / total;
}

}  // namespace cascade::assetgen
