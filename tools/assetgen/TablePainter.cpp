/*
 * Paints the card back, the empty piles, the halo images and the felt by filling distance-based
 * shapes onto a canvas, with later fills lying over earlier ones, so the order of calls matters.
 * Card-sized images are laid out around kCenter, while shadow and highlight use a canvas widened
 * by the halo margin on every side and take their card shape from cardInHalo. Each painting method
 * returns its own canvas and leaves the painter unchanged.
 */
#include "TablePainter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "CardMetrics.h"
#include "IconPainter.h"
#include "Noise.h"
#include "Path.h"
#include "SuitGlyph.h"

namespace cascade::assetgen {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kW = CardMetrics::kWidth;
constexpr float kH = CardMetrics::kHeight;
constexpr Vec2 kCenter{kW * 0.5f, kH * 0.5f};

Shape cardShape(const Rect& r) {
    return Shape::box(r, CardMetrics::kCornerRadius);
}

// Lines every spacing pixels across the plane at the given angle.
Shape lines(float angle, float spacing, float width, Vec2 origin, const Rect& area) {
    // A unit vector across the lines, so the dot product below measures pixels from the line
    // through origin.
    const Vec2 n = Vec2::polar(1.0f, angle + kPi * 0.5f);
    return Shape(
        [=](Vec2 p) {
            const float t = (p - origin).dot(n);
            // Distance to the nearest multiple of spacing, less half the line width, so it is
            // negative inside a line. With spacing 20 and width 1.1, t = 40.3 gives 0.3 - 0.55 =
            // -0.25 (inside) and t = 43 gives 2.45 (outside).
            return std::abs(t - std::round(t / spacing) * spacing) - width * 0.5f;
        },
        area);
}

// Slot outline shared by the three empty-pile images.
Shape slotOutline(float width) {
    // The inset follows the stroke, 5.5 px for a width of 9, so a stroke centred on the outline
    // stays 1 px clear of the card's edge.
    return cardShape(CardMetrics::card().expanded(-width * 0.5f - 1.0f)).outline(width);
}

}  // namespace

// Only a reference is kept, so the font library must outlive the painter.
TablePainter::TablePainter(const FontLibrary& fonts) : fonts_(fonts) {}

Canvas TablePainter::back() const {
    Canvas canvas(CardMetrics::kWidth, CardMetrics::kHeight, CardMetrics::kSupersample);
    const Shape card = cardShape(CardMetrics::card());
    canvas.fill(card - card.grown(-2.6f), Color::hex(0xB9B2A4));
    // Neighbouring layers overlap by 1 px so that no gap shows at their soft edges: this pale
    // border starts 1.6 px in, under the 2.6 px grey rim's inner edge, and ends 16 px in, while
    // the blue field starts at 15.
    canvas.fill(card.grown(-1.6f) - Shape::box(CardMetrics::card().expanded(-16.0f), 11.0f),
                Color::hex(0xFDFBF6));

    const Rect fieldRect = CardMetrics::card().expanded(-15.0f);
    const Shape field = Shape::box(fieldRect, 12.0f);
    const Color navy = Color::hex(0x173C7A), deep = Color::hex(0x0C2352);
    canvas.fill(field,
                Paint::radial(kCenter, 300.0f, {{0.0f, navy.shade(1.12f)}, {0.6f, navy}, {1.0f, deep}}));

    // Fine diagonal lattice with a small rosette at every crossing.
    canvas.setClip(field.grown(-8.0f));
    const float spacing = 20.0f;
    canvas.fill(lines(kPi * 0.25f, spacing, 1.1f, kCenter, fieldRect) |
                    lines(-kPi * 0.25f, spacing, 1.1f, kCenter, fieldRect),
                Color::hex(0xBFD2F2, 0.30f));
    const float cell = spacing * std::numbers::sqrt2_v<float>;
    std::vector<Shape> petals;
    for (int i = 0; i < 4; ++i) {
        const float a = kPi * 0.25f + static_cast<float>(i) * kPi * 0.5f;
        // Each petal's centre lies as far out as its half-length, so its inner tip meets the
        // rosette's centre. It turns about its own centre to point outwards.
        petals.push_back(Shape::ellipse(Vec2::polar(3.4f, a), {3.4f, 1.5f}).rotated(a, Vec2::polar(3.4f, a)));
    }
    const Shape rosette = Shape::unite(petals) | Shape::circle({}, 1.6f);
    const Vec2 period{cell, cell}, half{cell * 0.5f, cell * 0.5f};
    canvas.fill(Shape::tiled(rosette, kCenter, period, fieldRect) |
                    Shape::tiled(rosette, kCenter + half, period, fieldRect),
                Color::hex(0xE3ECFA, 0.5f));
    const Shape dot = Shape::circle({}, 1.5f);
    // These two half-cell offsets, along one axis each, land in the middle of the lattice
    // diamonds, between the crossings.
    canvas.fill(Shape::tiled(dot, kCenter + Vec2{half.x, 0.0f}, period, fieldRect) |
                    Shape::tiled(dot, kCenter + Vec2{0.0f, half.y}, period, fieldRect),
                Color::hex(0xE3ECFA, 0.35f));
    // The clip has to go before the gold rules are drawn: the outer one runs 6 px inside the
    // field, but the clip begins at 8 px and would cut it off.
    canvas.setClip(std::nullopt);

    // Double gold rule inside the field.
    const Color gold = Color::hex(0xD9B45A);
    canvas.fill(field.grown(-6.0f).outline(1.8f), gold);
    canvas.fill(field.grown(-10.0f).outline(0.9f), gold.withAlpha(0.75f));

    // Central medallion: an oval with a rosette of petals and the four suits.
    const Shape oval = Shape::ellipse(kCenter, {82.0f, 108.0f});
    // Painted first and 7 px larger, so a dark band remains around the oval and dims the lattice
    // there.
    canvas.fill(oval.grown(7.0f), deep.withAlpha(0.85f));
    canvas.fill(oval,
                Paint::radial(kCenter, 110.0f, {{0.0f, Color::hex(0x244E96)}, {1.0f, Color::hex(0x102B5E)}}));
    canvas.fill(oval.outline(2.2f), gold);
    canvas.fill(oval.grown(-6.0f).outline(0.9f), gold.withAlpha(0.8f));
    std::vector<Shape> bloom;
    for (int i = 0; i < 12; ++i) {
        const float a = static_cast<float>(i) * kPi / 6.0f;
        // Petals reach from 6 to 54 px from the centre. At 30 px out they sit about 15.5 px apart
        // and are 16 px wide, so neighbours just overlap and the union has one continuous outline.
        // The gold hub of radius 11 hides the inner tips.
        bloom.push_back(Shape::ellipse(kCenter + Vec2::polar(30.0f, a), {24.0f, 8.0f})
                            .rotated(a, kCenter + Vec2::polar(30.0f, a)));
    }
    const Shape flower = Shape::unite(bloom);
    canvas.fill(flower.outline(1.4f), gold.withAlpha(0.9f));
    canvas.fill(flower.grown(-3.0f), Color::hex(0xDCE7FA, 0.16f));
    canvas.fill(Shape::circle(kCenter, 11.0f), gold);
    canvas.fill(Shape::circle(kCenter, 6.0f), Color::hex(0x173C7A));
    for (int s = 0; s < 4; ++s) {
        const float a = -kPi * 0.5f + static_cast<float>(s) * kPi * 0.5f;
        // Starts at the top and, as y points down, goes clockwise: diamonds on top, hearts right,
        // spades below, clubs left. The radii of 62 and 86 follow the oval's shape and keep the 20
        // px symbols inside its inner rule.
        const Vec2 at = kCenter + Vec2{std::cos(a) * 62.0f, std::sin(a) * 86.0f};
        canvas.fill(SuitGlyph::placed(s, at, 20.0f), Color::hex(0xFDFBF6));
    }
    // Corner flourishes: small diamonds with a dot either side.
    for (int corner = 0; corner < 4; ++corner) {
        // The low bit picks left or right and the half picks top or bottom: corner 1 is top right,
        // corner 2 bottom left.
        const Vec2 at{corner % 2 ? fieldRect.x1 - 30.0f : fieldRect.x0 + 30.0f,
                      corner / 2 ? fieldRect.y1 - 30.0f : fieldRect.y0 + 30.0f};
        canvas.fill(Shape::circle(at, 13.0f), deep);
        canvas.fill(SuitGlyph::placed(SuitGlyph::Diamonds, at, 18.0f), gold);
        canvas.fill(Shape::circle(at, 13.0f).outline(1.0f), gold);
    }
    return canvas;
}

Canvas TablePainter::columnSlot() const {
    Canvas canvas(CardMetrics::kWidth, CardMetrics::kHeight, CardMetrics::kSupersample);
    canvas.fill(cardShape(CardMetrics::card().expanded(-2.0f)), Color::white(0.08f));
    canvas.fill(slotOutline(3.5f), Color::white(0.55f));
    return canvas;
}

Canvas TablePainter::stockSlot() const {
    Canvas canvas(CardMetrics::kWidth, CardMetrics::kHeight, CardMetrics::kSupersample);
    canvas.fill(slotOutline(9.0f), Color::white(0.92f));
    // Two arrows chasing each other round a circle: turn the waste over.
    for (int i = 0; i < 2; ++i) {
        // The arrows start 0.4 rad past the top and past the bottom. Each sweep is 0.8 rad short
        // of a half turn, which leaves equal gaps between them.
        const float start = -kPi * 0.5f + 0.4f + static_cast<float>(i) * kPi;
        canvas.fill(IconPainter::circularArrow(kCenter, 90.0f, start, kPi - 0.8f, 24.0f), Color::white());
    }
    return canvas;
}

Canvas TablePainter::foundationSlot() const {
    Canvas canvas(CardMetrics::kWidth, CardMetrics::kHeight, CardMetrics::kSupersample);
    canvas.fill(slotOutline(9.0f), Color::white(0.92f));
    canvas.fill(fonts_.text(FontLibrary::Face::SerifBold, "A", 190.0f).translated(kCenter), Color::white());
    return canvas;
}

Canvas TablePainter::shadow() const {
    const int m = CardMetrics::kHaloMargin;
    Canvas canvas(CardMetrics::kWidth + 2 * m, CardMetrics::kHeight + 2 * m, 1);
    const Shape card = cardShape(CardMetrics::cardInHalo());
    // A Gaussian-blurred rounded rectangle: half the peak alpha on the card's edge.
    const float sigma = 9.0f;
    canvas.glow(card, Color::black(), static_cast<float>(m), [sigma](float d) {
        // Half of erfc is a Gaussian-blurred step: 1 deep inside, 0.5 on the edge, 0 far out. The
        // other 0.5 caps the alpha, so the edge gets 0.25 and a point 9 px outside about 0.08.
        return 0.5f * 0.5f * std::erfc(d / (sigma * std::numbers::sqrt2_v<float>));
    });
    return canvas;
}

Canvas TablePainter::highlight(Color core, Color glow) const {
    const int m = CardMetrics::kHaloMargin;
    Canvas canvas(CardMetrics::kWidth + 2 * m, CardMetrics::kHeight + 2 * m, CardMetrics::kSupersample);
    const Shape card = cardShape(CardMetrics::cardInHalo());
    const float solid = 3.0f, falloff = 9.5f;
    const Paint color([=](Vec2 p) {
        // Inside the card the distance is negative; clamping it to 0 keeps the inner line in the
        // pure core colour. The blend starts after the solid band, so 9 px out is an even mix.
        const float d = std::max(card.distance(p), 0.0f);
        return core.mix(glow, std::clamp((d - solid) / 12.0f, 0.0f, 1.0f));
    });
    canvas.glow(card, color, static_cast<float>(m), [=](float d) {
        // Beyond 3.5 px inside the edge the alpha is 0, which leaves the middle clear for the
        // card.
        if (d < -3.0f) return std::clamp(d + 3.5f, 0.0f, 1.0f);  // thin inner line, anti-aliased
        if (d <= solid) return 1.0f;
        // Starts from 1 where the solid band ends, so no step shows, and falls to about 0.37 at
        // 12.5 px.
        const float t = (d - solid) / falloff;
        return std::exp(-t * t);
    });
    return canvas;
}

Canvas TablePainter::felt() const {
    Canvas canvas(1024, 1024, 1);
    // Fixed seeds give the same cloth on every run. The vignette radius of 724 is the distance
    // from the centre to a corner, 512 * sqrt(2), so the darkest colour is reached just there.
    const Noise grain(7), mottle(11);
    // Vignette: a richer green in the middle, the table colour around it, deeper in the corners.
    const Paint vignette = Paint::radial(
        {512.0f, 512.0f}, 724.0f,
        {{0.0f, Color::hex(0x10714A)}, {0.5f, Color::hex(0x0B5D3B)}, {1.0f, Color::hex(0x063A26)}});
    // Captures the noises and the vignette by reference, so this paint must not outlive the
    // function.
    const Paint cloth([&](Vec2 p) {
        float k = 0.97f + 0.06f * mottle.fractal(p / 170.0f, 4);  // soft cloudy variation
        k *= 0.985f + 0.03f * grain.hash(static_cast<int>(p.x), static_cast<int>(p.y));  // fibres
        return vignette.at(p).shade(k);
    });
    canvas.fill(Shape::box({0, 0, 1024, 1024}), cloth);
    return canvas;
}

}  // namespace cascade::assetgen
