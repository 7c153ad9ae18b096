#pragma once
// A straight-alpha colour with float channels in 0..1 (sRGB values, as artists pick them).
#include <cstdint>

namespace cascade::assetgen {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    static constexpr Color hex(std::uint32_t rgb, float alpha = 1.0f) {
        return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f,
                alpha};
    }
    static constexpr Color white(float alpha = 1.0f) { return {1.0f, 1.0f, 1.0f, alpha}; }
    static constexpr Color black(float alpha = 1.0f) { return {0.0f, 0.0f, 0.0f, alpha}; }
    constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
    // Brightness change: k < 1 darkens towards black, k > 1 lightens towards white.
    constexpr Color shade(float k) const {
        if (k <= 1.0f) return {r * k, g * k, b * k, a};
        const float t = k - 1.0f;
        return {r + (1.0f - r) * t, g + (1.0f - g) * t, b + (1.0f - b) * t, a};
    }
    constexpr Color mix(const Color& o, float t) const {
        return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
    }
};

}  // namespace cascade::assetgen
