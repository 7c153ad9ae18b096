/*
 * Paints the title art and the app icon around a shared fan of four aces. paintFan() works in the
 * title's own units and takes a scale and an offset, so icon() can reuse it at another size over a
 * green background. paint() adds the lettering from FontLibrary and hangs everything else, from
 * gradient to suit row, on the title's measured bounds. Layers go on from back to front, so the
 * order of the calls matters.
 */
#include "LogoPainter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "SuitGlyph.h"

namespace cascade::assetgen {
namespace {

constexpr Color kGoldInk = Color::hex(0x3A2606);

// top and bottom are canvas coordinates, so the gradient has to be given the letters' final
// position.
Paint goldLetters(float top, float bottom) {
    return Paint::linear({0, top}, {0, bottom},
                         {{0.0f, Color::hex(0xFFFBE8)},
                          {0.38f, Color::hex(0xFFE08A)},
                          {0.62f, Color::hex(0xE3AE3C)},
                          {1.0f, Color::hex(0xA8741A)}});
}

}  // namespace

// Only a reference is kept, so the library must outlive the painter.
LogoPainter::LogoPainter(const FontLibrary& fonts) : fonts_(fonts) {}

void LogoPainter::paintFan(Canvas& canvas, float k, Vec2 offset) {
    const Vec2 pivot{160.0f, 330.0f};
    const Rect card = Rect::around({160.0f, 150.0f}, {54.0f, 76.0f});
    const int order[] = {SuitGlyph::Clubs, SuitGlyph::Diamonds, SuitGlyph::Spades, SuitGlyph::Hearts};
    for (int i = 0; i < 4; ++i) {
        // The angles are -0.45, -0.15, 0.15 and 0.45 radians around a pivot 104 units below the
        // cards' bottom edge, which spreads them like a held hand. Later cards cover earlier ones.
        const float angle = (static_cast<float>(i) - 1.5f) * 0.30f;
        // Rotation comes first because the pivot is in unscaled units, and the offset last because
        // it is in canvas pixels. Lengths applied to an already placed shape must be multiplied by
        // k themselves.
        const auto place = [&](const Shape& s) {
            return s.rotated(angle, pivot).scaled(k).translated(offset);
        };
        const Shape paper = place(Shape::box(card, 9.0f));
        // The shadow is shifted after the card is turned, so all four fall in the same direction.
        canvas.glow(paper.translated(Vec2{3.0f, 6.0f} * k), Color::black(), 16.0f * k,
                    Canvas::falloff(0.35f, 8.0f * k));
        canvas.fill(paper, Color::hex(0xB9B2A4));
        // Painting a slightly smaller card over the darker one leaves a rim 1.4 units wide.
        canvas.fill(paper.grown(-1.4f * k),
                    Paint::linear({0, 70 * k + offset.y}, {0, 230 * k + offset.y},
                                  {{0.0f, Color::hex(0xFFFEFA)}, {1.0f, Color::hex(0xF2ECDF)}}));
        canvas.fill(paper.grown(-6.0f * k).outline(1.2f * k), Color::hex(0xD9B45A));
        const int suit = order[i];
        const Color ink = SuitGlyph::ink(suit);
        canvas.fill(place(SuitGlyph::placed(suit, card.center() + Vec2{0.0f, 6.0f}, 64.0f)), ink);
        canvas.fill(place(SuitGlyph::placed(suit, {card.x0 + 17.0f, card.y0 + 22.0f}, 18.0f)), ink);
    }
}

Canvas LogoPainter::icon(int size) {
    const auto side = static_cast<float>(size);
    Canvas canvas(size, size, 2);
    canvas.fill(Shape::box({0, 0, side, side}), Paint::radial({side * 0.5f, side * 0.42f}, side * 0.75f,
                                                              {{0.0f, Color::hex(0x14784E)},
                                                               {0.6f, Color::hex(0x0B5D3B)},
                                                               {1.0f, Color::hex(0x063A26)}}));
    // The fan spans about 300 x 190 units around (160, 150): scaled to 70% of the side, it stays inside the
    // circle of 80% that launchers keep when they cut the icon to their shape.
    const float k = side * 0.70f / 300.0f;
    // The offset brings the fan's middle, (160, 150) before scaling, to the centre of the square.
    // At size 512, k is about 1.19.
    paintFan(canvas, k, Vec2{side * 0.5f, side * 0.5f} - Vec2{160.0f, 150.0f} * k);
    return canvas;
}

Canvas LogoPainter::paint() const {
    Canvas canvas(1024, 320, 2);
    paintFan(canvas);

    // Title, scaled to the room right of the fan.
    Shape title = fonts_.text(FontLibrary::Face::SerifBold, "Cascade", 140.0f, 0.02f);
    const float room = 690.0f;
    // Only ever shrinks the title. With its left edge at 318, it ends at 1008 at most, inside the
    // 1024 pixel canvas.
    const float k = std::min(1.0f, room / title.bounds().width());
    title = title.scaled(k);
    // Measured after scaling, so the ink starts exactly at x = 318. The text is centred on its cap
    // band, which puts the middle of the capitals at y = 138.
    const Vec2 at{318.0f - title.bounds().x0, 138.0f};
    title = title.translated(at);
    const Rect b = title.bounds();
    canvas.glow(title.translated({0.0f, 7.0f}), Color::black(), 26.0f, Canvas::falloff(0.45f, 12.0f));
    // Each layer is smaller than the one before, leaving a dark rim of 3 pixels and inside it a
    // pale one of 2.
    canvas.fill(title.grown(5.0f), kGoldInk);
    canvas.fill(title.grown(2.0f), Color::hex(0xFFF3C9));
    canvas.fill(title, goldLetters(b.y0, b.y1));
    // A faint shine across the upper part of the letters.
    canvas.fill(title.grown(-3.0f) & Shape::ellipse({b.center().x, b.y0 - 40.0f}, {b.width() * 0.7f, 95.0f}),
                Color::white(0.25f));

    // Rule with the four suits under the title.
    const float y = b.y1 + 44.0f, mid = b.center().x;
    const Color gold = Color::hex(0xE9BF55);
    // The suits sit 17 and 51 pixels either side of the middle; the rules start at 90, clear of
    // the outer suits, and run out to the title's edges.
    const float gap = 34.0f, half = 2.0f * gap;
    for (float side : {-1.0f, 1.0f}) {
        const Shape rule =
            Shape::capsule({mid + side * (half + 22.0f), y}, {mid + side * (b.width() * 0.5f), y}, 2.0f);
        canvas.glow(rule.translated({0.0f, 3.0f}), Color::black(), 8.0f, Canvas::falloff(0.35f, 4.0f));
        canvas.fill(rule, gold);
    }
    const int suits[] = {SuitGlyph::Spades, SuitGlyph::Hearts, SuitGlyph::Clubs, SuitGlyph::Diamonds};
    for (int i = 0; i < 4; ++i) {
        const Vec2 c{mid + (static_cast<float>(i) - 1.5f) * gap, y};
        const Shape s = SuitGlyph::placed(suits[i], c, 26.0f);
        canvas.glow(s.translated({0.0f, 3.0f}), Color::black(), 8.0f, Canvas::falloff(0.4f, 4.0f));
        canvas.fill(s.grown(2.0f), Color::hex(0xFFF3C9));
        canvas.fill(s, SuitGlyph::isRed(suits[i]) ? Color::hex(0xD01634) : Color::hex(0x1A1A1A));
    }
    return canvas;
}

}  // namespace cascade::assetgen
