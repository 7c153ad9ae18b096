/*
 * Plain value type for two-dimensional arithmetic, in which each operation returns a new result
 * and leaves its operands alone. Angles are in radians and, with y pointing down, positive ones
 * turn clockwise on screen.
 */
#pragma once
// A point or direction in image space (pixels, y pointing down).
#include <cmath>

namespace cascade::assetgen {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Multiplies per component, for uneven scaling; dot gives the scalar product.
    constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator/(Vec2 o) const { return {x / o.x, y / o.y}; }
    constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
    float length() const { return std::sqrt(x * x + y * y); }
    Vec2 rotated(float radians) const {
        const float c = std::cos(radians), s = std::sin(radians);
        return {x * c - y * s, x * s + y * c};
    }
    // An angle of 0 points right and pi / 2 points down.
    static Vec2 polar(float radius, float radians) {
        return {radius * std::cos(radians), radius * std::sin(radians)};
    }
};

}  // namespace cascade::assetgen
