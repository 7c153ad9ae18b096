/*
 * Draws the white sprites by handing shapes to a Canvas. Where a sprite has both a glow and a
 * solid body, the glow is drawn first and the body goes over it.
 */
#include "ParticlePainter.h"

#include <cmath>
#include <numbers>

#include "Path.h"
#include "SuitGlyph.h"

namespace cascade::assetgen {
Canvas ParticlePainter::suit(int suit) {
    Canvas canvas(128, 128, 3);
    // A height of 84 centred at 64 spans 22 to 106, leaving 22 above and below, the same figure as
    // the glow below.
    const Shape s = SuitGlyph::placed(suit, {64.0f, 64.0f}, 84.0f);
    canvas.glow(s, Color::white(), 22.0f, Canvas::falloff(0.55f, 9.0f));
    canvas.fill(s, Color::white());
    return canvas;
}

Canvas ParticlePainter::spark() {
    Canvas canvas(64, 64, 2);
    const float sigma = 9.5f;
    // A circle of radius 0 has the plain distance to its centre as its signed distance, which
    // gives a round glow. The curve is down to about 0.003 at 32, so no visible step remains
    // there.
    canvas.glow(Shape::circle({32.0f, 32.0f}, 0.0f), Color::white(), 32.0f,
                [sigma](float r) { return std::exp(-(r * r) / (2.0f * sigma * sigma)); });
    return canvas;
}

Canvas ParticlePainter::star() {
    Canvas canvas(64, 64, 3);
    const Vec2 c{32.0f, 32.0f};
    // Four long points joined by curves that pinch in towards the centre.
    const float reach = 29.0f, pinch = 3.0f;
    Path p(c + Vec2{0.0f, -reach});
    // The path starts at the top point and each pass turns a quarter. The control point lies
    // halfway between two rays, only 3 from the centre, which pulls the sides in. The fourth pass
    // ends on the start point, and fill drops that duplicate.
    for (int i = 1; i <= 4; ++i) {
        const float a =
            -std::numbers::pi_v<float> * 0.5f + static_cast<float>(i) * std::numbers::pi_v<float> * 0.5f;
        p.quadTo(c + Vec2::polar(pinch, a - std::numbers::pi_v<float> * 0.25f), c + Vec2::polar(reach, a));
    }
    const Shape rays = p.fill();
    canvas.glow(Shape::circle(c, 0.0f), Color::white(), 30.0f,
                [](float r) { return 0.75f * std::exp(-(r * r) / 90.0f); });
    canvas.glow(rays, Color::white(), 6.0f, Canvas::falloff(0.5f, 2.5f));
    canvas.fill(rays, Color::white());
    return canvas;
}

Canvas ParticlePainter::dot() {
    Canvas canvas(32, 32, 4);
    canvas.fill(Shape::circle({16.0f, 16.0f}, 13.5f), Color::white());
    return canvas;
}

}  // namespace cascade::assetgen
