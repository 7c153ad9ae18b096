/*
 * Draws the interface pieces as stacked fills, from the soft shadow up to the face. The plain
 * pieces are static and use only white, greys and black, while medal is an instance method because
 * its rank digit comes from the font library. That library is held by reference and must outlive
 * the painter. Coordinates are in final pixels, so a changed canvas size means moving the shapes
 * too.
 */
#include "UiPainter.h"

#include <cmath>
#include <numbers>

#include "Path.h"

namespace cascade::assetgen {
namespace {

// The colours of one medal: light, mid and dark model the metal from highlight to shadow, and the
// other two colour the straps.
struct Metal {
    Color light;
    Color mid;
    Color dark;
    Color ribbon;
    Color stripe;
};

Metal metal(UiPainter::Medal kind) {
    switch (kind) {
        case UiPainter::Medal::Gold:
            return {Color::hex(0xFFF0B0), Color::hex(0xF2C14E), Color::hex(0xA8740E), Color::hex(0xC8102E),
                    Color::hex(0xF2C14E)};
        case UiPainter::Medal::Silver:
            return {Color::hex(0xFFFFFF), Color::hex(0xC9D1DB), Color::hex(0x7D8896), Color::hex(0x2456A6),
                    Color::hex(0xE8EEF5)};
        case UiPainter::Medal::Bronze:
            return {Color::hex(0xF6D0A8), Color::hex(0xCD8B4E), Color::hex(0x7E4720), Color::hex(0x2E7D4F),
                    Color::hex(0xE9C29A)};
    }
    // Reached only by a value outside the enum, since each named medal returns above.
    return {};
}

}  // namespace

UiPainter::UiPainter(const FontLibrary& fonts) : fonts_(fonts) {}

Canvas UiPainter::button() {
    Canvas canvas(192, 96, 3);
    const Shape body = Shape::box({4.0f, 4.0f, 188.0f, 86.0f}, 22.0f);
    // The shadow is the body moved 4 px down, and must come first so that the body covers all but
    // its lower fringe.
    canvas.glow(body.translated({0.0f, 4.0f}), Color::black(), 8.0f, Canvas::falloff(0.28f, 3.5f));
    // The lowest 2 px read as a darker lip under the face.
    canvas.fill(body, Color::white().shade(0.7f));
    // The face is cut off at y = 84 while the body goes on to 86. The gradient ends at 84 as well,
    // so move both together.
    canvas.fill(body & Shape::box({0.0f, 0.0f, 192.0f, 84.0f}),
                Paint::linear({0.0f, 4.0f}, {0.0f, 84.0f},
                              {{0.0f, Color::white()}, {1.0f, Color::white().shade(0.85f)}}));
    return canvas;
}

Canvas UiPainter::panel() {
    Canvas canvas(256, 256, 3);
    const Shape body = Shape::box({12.0f, 10.0f, 244.0f, 242.0f}, 28.0f);
    canvas.glow(body.translated({0.0f, 4.0f}), Color::black(), 12.0f, Canvas::falloff(0.3f, 6.0f));
    canvas.fill(body, Color::white().shade(0.85f));
    // The 3 px inset leaves a light grey rim of the fill below.
    canvas.fill(body.grown(-3.0f), Color::white());
    return canvas;
}

Canvas UiPainter::circle() {
    Canvas canvas(128, 128, 4);
    const Vec2 c{64.0f, 64.0f};
    canvas.fill(Shape::circle(c, 62.0f),
                Paint::linear({0.0f, 2.0f}, {0.0f, 126.0f},
                              {{0.0f, Color::white()}, {1.0f, Color::white().shade(0.86f)}}));
    // The box starts at the circle's middle, so only the lower half of the rim is darkened.
    canvas.fill(Shape::circle(c, 62.0f).outline(2.0f) & Shape::box({0, 64, 128, 128}),
                Color::white().shade(0.8f).withAlpha(0.5f));
    return canvas;
}

Canvas UiPainter::pixel() {
    Canvas canvas(4, 4, 1);
    canvas.fill(Shape::box({0.0f, 0.0f, 4.0f, 4.0f}), Color::white());
    return canvas;
}

Canvas UiPainter::medal(Medal kind) const {
    Canvas canvas(128, 128, 3);
    const Metal m = metal(kind);
    // Set below the canvas centre to leave room for the ribbon: the disc of radius 40 covers y
    // from 40 to 120.
    const Vec2 c{64.0f, 80.0f};
    // Ribbon: two straps meeting behind the medal.
    for (float side : {-1.0f, 1.0f}) {
        // side mirrors the strap about x = 64. The lower end crosses that middle line, so the two
        // straps overlap, and its corners lie within the disc, which is drawn later and hides
        // them.
        const Shape strap = Shape::polygon({{64.0f + side * 6.0f, 64.0f},
                                            {64.0f + side * 34.0f, 2.0f},
                                            {64.0f + side * 12.0f, 2.0f},
                                            {64.0f - side * 10.0f, 56.0f}});
        canvas.fill(strap.grown(1.2f), m.ribbon.shade(0.6f));
        canvas.fill(strap, Paint::linear({0, 2}, {0, 64},
                                         {{0.0f, m.ribbon.shade(1.1f)}, {1.0f, m.ribbon.shade(0.75f)}}));
        // Starts at the middle of the strap's top edge, 23 being halfway between 12 and 34; the
        // intersection trims the stripe to the strap.
        canvas.fill(strap & Shape::capsule({64.0f + side * 23.0f, 2.0f}, {64.0f, 60.0f}, 3.0f), m.stripe);
    }
    const Shape disc = Shape::circle(c, 40.0f);
    canvas.glow(disc.translated({0.0f, 3.0f}), Color::black(), 8.0f, Canvas::falloff(0.35f, 4.0f));
    canvas.fill(disc, Paint::linear(c + Vec2{-30, -30}, c + Vec2{30, 30},
                                    {{0.0f, m.light}, {0.5f, m.mid}, {1.0f, m.dark}}));
    const Shape inner = Shape::circle(c, 31.0f);
    // Runs opposite to the disc's gradient, light at the lower right, so the inner face looks sunk
    // into the rim.
    canvas.fill(inner, Paint::linear(c + Vec2{30, 30}, c + Vec2{-30, -30},
                                     {{0.0f, m.light}, {0.55f, m.mid}, {1.0f, m.dark.shade(1.2f)}}));
    canvas.fill(inner.outline(1.4f), m.dark.withAlpha(0.7f));
    canvas.fill(disc.outline(1.6f), m.dark);
    // Embossed rank: a light edge below-right, a dark edge above-left, the face in between.
    const char* digit = kind == Medal::Gold ? "1" : kind == Medal::Silver ? "2" : "3";
    const Shape number = fonts_.text(FontLibrary::Face::SerifBold, digit, 36.0f).translated(c);
    canvas.fill(number.translated({1.2f, 1.6f}), m.light.withAlpha(0.9f));
    canvas.fill(number.translated({-1.0f, -1.2f}), m.dark.shade(0.7f));
    canvas.fill(number, Paint::linear(c + Vec2{0, -18}, c + Vec2{0, 18},
                                      {{0.0f, m.mid.shade(0.92f)}, {1.0f, m.dark}}));
    // Glint on the rim.
    canvas.fill(Shape::arc(c, 36.0f, -2.6f, 0.9f, 2.4f), Color::white(0.6f));
    return canvas;
}

}  // namespace cascade::assetgen
