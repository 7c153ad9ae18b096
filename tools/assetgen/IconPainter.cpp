/*
 * Builds each UI icon as one Shape in a 128-unit square and paints it white on a canvas of that
 * size. paint() passes the name to shape(), which either combines simple shapes on the spot or
 * calls a helper for the more involved icons. Union joins strokes, and subtraction cuts holes that
 * stay transparent. Coordinates are canvas pixels with y growing downwards, so angles increase
 * clockwise.
 */
#include "IconPainter.h"

#include <cmath>
#include <numbers>

#include "Path.h"

namespace cascade::assetgen {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The middle of the 128 x 128 canvas, shared by the icons that are built around a centre.
constexpr Vec2 kC{64.0f, 64.0f};
constexpr float kStroke = 13.0f;

// Shrinking and growing by the same amount leaves straight edges where they were, so callers can
// give the final outline's coordinates.
Shape rounded(const Shape& s, float r) {
    return s.grown(-r).grown(r);
}

// half decides the orientation: the button goes at the bottom of a tall phone and at the right end
// of a wide one. The screen shifts 4 units the other way to make room. For half = (30, 52) the
// border is 13 units at the top, 21 at the bottom and 8 at the sides.
Shape phone(Vec2 c, Vec2 half) {
    const Shape body = Shape::box(Rect::around(c, half), 10.0f);
    const bool tall = half.y > half.x;
    const Vec2 button = tall ? c + Vec2{0.0f, half.y - 9.0f} : c + Vec2{half.x - 9.0f, 0.0f};
    const Shape screen = Shape::box(
        Rect::around(tall ? c - Vec2{0.0f, 4.0f} : c - Vec2{4.0f, 0.0f},
                     tall ? Vec2{half.x - 8.0f, half.y - 17.0f} : Vec2{half.x - 17.0f, half.y - 8.0f}),
        3.0f);
    return (body - screen) - Shape::circle(button, 3.2f);
}

Shape gear() {
    std::vector<Shape> parts{Shape::circle(kC, 38.0f)};
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * kPi / 4.0f;
        // Each tooth is made above the centre, then turned in steps of 45 degrees. It spans radii
        // 34 to 58, so it sinks 4 units into the disc of radius 38 and leaves no gap.
        parts.push_back(
            Shape::box(Rect::around(kC + Vec2{0.0f, -46.0f}, {9.5f, 12.0f}), 3.0f).rotated(a, kC));
    }
    // The hole is cut after the union, so it goes through everything joined so far.
    return Shape::unite(parts) - Shape::circle(kC, 17.0f);
}

Shape trophy() {
    Path cup({34.0f, 20.0f});
    cup.lineTo({64.0f, 20.0f}).mirrorX(64.0f);
    Path bowl({34.0f, 20.0f});
    // Only the left half of the bowl is drawn; mirrorX completes it across the icon's middle line.
    bowl.cubicTo({34.0f, 56.0f}, {48.0f, 74.0f}, {64.0f, 74.0f}).mirrorX(64.0f);
    // The left handle sweeps from straight down through left to straight up, the right one is its
    // mirror image, and their centres lie 30 units either side of x = 64.
    const Shape handles = Shape::arc({34.0f, 40.0f}, 15.0f, kPi * 0.5f, kPi, 9.0f) |
                          Shape::arc({94.0f, 40.0f}, 15.0f, -kPi * 0.5f, kPi, 9.0f);
    // The stem runs from 70 to 94, overlapping the bowl's bottom at 74 and the base's top at 92,
    // so the parts join without seams.
    const Shape stem = Shape::box({57.0f, 70.0f, 71.0f, 94.0f}, 2.0f);
    const Shape base = Shape::box({38.0f, 92.0f, 90.0f, 108.0f}, 5.0f);
    return rounded(bowl.fill(), 2.0f) | handles | stem | base;
}

Shape wand() {
    const Shape stick = Shape::capsule({24.0f, 104.0f}, {76.0f, 52.0f}, 7.5f);
    // A four-pointed star: the tips lie at distance r, and each side bends towards a control point
    // only 0.16 r from the centre, which makes it curve inwards. The fourth curve ends on the
    // starting tip.
    const auto sparkle = [](Vec2 c, float r) {
        Path p(c + Vec2{0.0f, -r});
        for (int i = 1; i <= 4; ++i) {
            const float a = -kPi * 0.5f + static_cast<float>(i) * kPi * 0.5f;
            p.quadTo(c + Vec2::polar(r * 0.16f, a - kPi * 0.25f), c + Vec2::polar(r, a));
        }
        return p.fill();
    };
    return stick | sparkle({88.0f, 40.0f}, 26.0f) | sparkle({46.0f, 26.0f}, 13.0f) |
           sparkle({106.0f, 84.0f}, 13.0f) | Shape::circle({110.0f, 18.0f}, 5.0f);
}

Shape link() {
    const auto chain = [](Vec2 c) {
        return Shape::capsule(c + Vec2{-16.0f, 0.0f}, c + Vec2{16.0f, 0.0f}, 17.0f)
            .outline(11.0f)
            .rotated(-kPi * 0.25f, c);
    };
    const Shape a = chain({44.0f, 84.0f}), b = chain({84.0f, 44.0f});
    // The rings cross at two points on the line x = y: each passes over the other at one of them.
    const Shape aOver = Shape::circle({72.3f, 72.3f}, 9.0f), bOver = Shape::circle({55.7f, 55.7f}, 9.0f);
    // The lower ring is cut by the upper one grown by 3, which leaves a visible gap at the
    // crossing. The circles confine each cut to one crossing; without them one ring would be cut
    // at both.
    return (a - (b.grown(3.0f) & bOver)) | (b - (a.grown(3.0f) & aOver));
}

}  // namespace

// The head is a triangle whose base and tip both lie on the circle, with the arc stopping inside
// it. radius must not be zero, and the sweep must be longer than the head's angle, or the
// shortened arc would turn the other way.
Shape IconPainter::circularArrow(Vec2 c, float radius, float start, float sweep, float width) {
    const float dir = sweep > 0.0f ? 1.0f : -1.0f;
    const float end = start + sweep;
    const float headLength = width * 2.0f;
    // Dividing a length by the radius turns it into an angle: width 13 on radius 38 gives a head
    // of 26 units, or 0.68 radians.
    const float baseAngle = end - dir * headLength / radius;
    const Vec2 base = c + Vec2::polar(radius, baseAngle);
    const Vec2 tip = c + Vec2::polar(radius, end);
    const Vec2 d = (tip - base) / (tip - base).length();
    const Vec2 n{-d.y, d.x};
    const float half = width * 1.45f;
    const Shape head = rounded(Shape::polygon({tip + d * 2.0f, base + n * half, base - n * half}), 2.0f);
    // The arc stops 0.12 radians past the head's base, so the two overlap. On radius 38 that is
    // about 4.6 units.
    return Shape::arc(c, radius, start, sweep - dir * (headLength / radius - 0.12f), width) | head;
}

// Each name here needs a matching branch in shape(), or paint() returns a blank canvas for it. The
// list is built once, on first use.
const std::vector<std::string>& IconPainter::names() {
    static const std::vector<std::string> list{"pause",
                                               "play",
                                               "home",
                                               "restart",
                                               "gear",
                                               "sound",
                                               "trophy",
                                               "close",
                                               "wand",
                                               "orientation_auto",
                                               "orientation_landscape",
                                               "orientation_portrait",
                                               "star",
                                               "check",
                                               "link",
                                               "undo",
                                               "chart"};
    return list;
}

Shape IconPainter::shape(const std::string& name) {
    if (name == "pause")
        return Shape::box({32.0f, 26.0f, 56.0f, 102.0f}, 6.0f) |
               Shape::box({72.0f, 26.0f, 96.0f, 102.0f}, 6.0f);
    if (name == "play")
        return rounded(Shape::polygon({{38.0f, 22.0f}, {106.0f, 64.0f}, {38.0f, 106.0f}}), 7.0f);
    if (name == "home") {
        const Shape roof = Shape::stroke({{16.0f, 64.0f}, {64.0f, 20.0f}, {112.0f, 64.0f}}, kStroke + 1.0f);
        const Shape walls = Path({32.0f, 56.0f})
                                .lineTo({64.0f, 28.0f})
                                .lineTo({96.0f, 56.0f})
                                .lineTo({96.0f, 108.0f})
                                .lineTo({32.0f, 108.0f})
                                .fill();
        // The door reaches below the walls' bottom edge at 108, so the cut opens downwards instead
        // of leaving a sill.
        const Shape door = Shape::box({54.0f, 76.0f, 74.0f, 112.0f}, 4.0f);
        return roof | (rounded(walls, 4.0f) - door);
    }
    // The sweep falls 1.5 radians short of a full turn, which leaves a gap near the top for the
    // head.
    if (name == "restart")
        return IconPainter::circularArrow(kC, 38.0f, -kPi * 0.5f + 0.55f, 2.0f * kPi - 1.5f, kStroke);
    if (name == "gear") return gear();
    if (name == "sound") {
        const Shape speaker = rounded(Shape::polygon({{16.0f, 46.0f},
                                                      {36.0f, 46.0f},
                                                      {62.0f, 22.0f},
                                                      {62.0f, 106.0f},
                                                      {36.0f, 82.0f},
                                                      {16.0f, 82.0f}}),
                                      4.0f);
        return speaker | Shape::arc({62.0f, 64.0f}, 22.0f, -0.8f, 1.6f, 10.0f) |
               Shape::arc({62.0f, 64.0f}, 42.0f, -0.8f, 1.6f, 10.0f);
    }
    if (name == "trophy") return trophy();
    if (name == "close")
        return Shape::capsule({32.0f, 32.0f}, {96.0f, 96.0f}, kStroke * 0.6f) |
               Shape::capsule({96.0f, 32.0f}, {32.0f, 96.0f}, kStroke * 0.6f);
    if (name == "wand") return wand();
    // The second arrow starts half a turn after the first, so the pair is symmetric about the
    // phone's centre.
    if (name == "orientation_auto")
        return phone(kC, {22.0f, 36.0f}) |
               IconPainter::circularArrow(kC, 52.0f, -kPi * 0.5f + 0.55f, kPi * 0.6f, 9.0f) |
               IconPainter::circularArrow(kC, 52.0f, kPi * 0.5f + 0.55f, kPi * 0.6f, 9.0f);
    if (name == "orientation_landscape") return phone(kC, {52.0f, 30.0f});
    if (name == "orientation_portrait") return phone(kC, {30.0f, 52.0f});
    if (name == "star") return rounded(Shape::star({64.0f, 68.0f}, 5, 56.0f, 24.0f, 0.0f), 3.0f);
    if (name == "check")
        return Shape::stroke({{22.0f, 66.0f}, {50.0f, 94.0f}, {106.0f, 36.0f}}, kStroke + 3.0f);
    if (name == "link") return link();
    // A half turn over the top, right to left, the head pointing back down: the step taken back.
    if (name == "undo")
        return IconPainter::circularArrow({64.0f, 72.0f}, 36.0f, kPi * 0.3f, -kPi * 1.3f, kStroke);
    // Three bars rising left to right on a base line: the statistics.
    if (name == "chart")
        return Shape::box({22.0f, 66.0f, 44.0f, 100.0f}, 4.0f) |
               Shape::box({53.0f, 44.0f, 75.0f, 100.0f}, 4.0f) |
               Shape::box({84.0f, 22.0f, 106.0f, 100.0f}, 4.0f) |
               Shape::box({14.0f, 104.0f, 114.0f, 114.0f}, 4.0f);
    // A huge distance everywhere means every point is far outside, so filling this shape paints
    // nothing.
    return Shape([](Vec2) { return 1e6f; }, Rect{});
}

Canvas IconPainter::paint(const std::string& name) {
    Canvas canvas(128, 128, 4);
    canvas.fill(shape(name), Color::white());
    return canvas;
}

}  // namespace cascade::assetgen
