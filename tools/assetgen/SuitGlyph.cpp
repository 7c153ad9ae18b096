/*
 * Defines the four suit symbols in a unit space one high and centred on the origin, with y
 * pointing down. A symbol is built from curves on first use and cached as a sampled field; placed
 * then scales, turns and moves that shared copy, so callers do not pay for the curves again.
 */
#include "SuitGlyph.h"

#include <array>
#include <mutex>
#include <numbers>
#include <optional>

#include "Path.h"

namespace cascade::assetgen {
namespace {

// The foot shared by spades and clubs: a stem flaring into a curved base.
Shape stem(float top) {
    Path p({-0.035f, top});
    p.cubicTo({-0.04f, 0.30f}, {-0.09f, 0.44f}, {-0.21f, 0.5f}).lineTo({0.0f, 0.5f}).mirrorX(0.0f);
    return p.fill();
}

}  // namespace

Shape SuitGlyph::build(int suit) {
    switch (suit) {
        case Diamonds: {
            Path p({0.0f, -0.5f});
            // Only the left half is drawn, from top to bottom; mirrorX adds the right half. The
            // heart, the blade and the stem follow the same order.
            p.quadTo({-0.16f, -0.21f}, {-0.38f, 0.0f}).quadTo({-0.16f, 0.21f}, {0.0f, 0.5f}).mirrorX(0.0f);
            return p.fill();
        }
        case Hearts: {
            Path p({0.0f, -0.31f});
            p.cubicTo({-0.04f, -0.44f}, {-0.14f, -0.5f}, {-0.25f, -0.5f})
                .cubicTo({-0.40f, -0.5f}, {-0.5f, -0.38f}, {-0.5f, -0.21f})
                .cubicTo({-0.5f, 0.03f}, {-0.22f, 0.22f}, {0.0f, 0.5f})
                .mirrorX(0.0f);
            return p.fill();
        }
        case Spades:
            // The stem top at 0.05 lies above the notch of the blade at 0.15, so the two overlap
            // without a gap.
            return spadeBlade() | stem(0.05f);
        default: {
            // Centres at 0.268 with radius 0.232 make the lobes touch the unit box at 0.5 on the
            // top, left and right.
            const float r = 0.232f;
            const Shape lobes = Shape::circle({0.0f, -0.5f + r}, r) | Shape::circle({-0.268f, 0.06f}, r) |
                                Shape::circle({0.268f, 0.06f}, r);
            // The origin lies just outside all three lobes, so this disc closes the hole between
            // them.
            const Shape heart = Shape::circle({0.0f, 0.0f}, 0.12f);
            return lobes.smoothUnion(heart, 0.06f).smoothUnion(stem(0.08f), 0.03f);
        }
    }
}

Shape SuitGlyph::spadeBlade() {
    Path p({0.0f, -0.5f});
    p.cubicTo({-0.12f, -0.30f}, {-0.46f, -0.16f}, {-0.46f, 0.08f})
        .cubicTo({-0.46f, 0.22f}, {-0.36f, 0.31f}, {-0.24f, 0.31f})
        .cubicTo({-0.12f, 0.31f}, {-0.04f, 0.24f}, {0.0f, 0.15f})
        .mirrorX(0.0f);
    return p.fill();
}

const Shape& SuitGlyph::unit(int suit) {
    static std::array<std::once_flag, 4> once;
    static std::array<std::optional<Shape>, 4> shapes;
    // The mask keeps the index within the four slots; a suit of 5 is treated as 1.
    const int s = suit & 3;
    // Runs once per suit even when several threads ask together, and the others wait for the
    // result. At height 84 a cell is about a third of a pixel, and the margin covers about 25
    // pixels of glow.
    std::call_once(once[static_cast<std::size_t>(s)],
                   [s] { shapes[static_cast<std::size_t>(s)] = build(s).cached(1.0f / 256.0f, 0.3f); });
    return *shapes[static_cast<std::size_t>(s)];
}

Shape SuitGlyph::placed(int suit, Vec2 center, float height, bool flipped) {
    // Scaling and turning act about the origin, so they have to come before the move to keep the
    // symbol centred on the given point.
    Shape s = unit(suit).scaled(height);
    if (flipped) s = s.rotated(std::numbers::pi_v<float>);
    return s.translated(center);
}

Color SuitGlyph::ink(int suit) {
    return isRed(suit) ? Color::hex(0xC8102E) : Color::hex(0x1A1A1A);
}

}  // namespace cascade::assetgen
