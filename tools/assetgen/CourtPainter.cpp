/*
 * Draws each court figure once, in the upper half of the panel, and has the canvas make the lower
 * half from it. paint() picks a palette from suit and rank, lays the background, then stacks robe,
 * head, headgear and held item under a clip ending at kSplit; later layers hide the raw edges of
 * earlier ones, so their order matters. Frame, medallion and corner marks follow the mirroring,
 * which would otherwise turn or replace them. Coordinates are absolute card pixels with y growing
 * downwards, and many outlines are built as a left half and reflected about kCx.
 */
#include "CourtPainter.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "Path.h"
#include "SuitGlyph.h"

namespace cascade::assetgen {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr Rect kPanel = CourtPainter::panel();
// The panel runs from x 68 to 292, so its middle is 180. This is written out by hand: a change to
// panel() has to be carried over here and to the literal x values below, or reflected halves drift
// off centre.
constexpr float kCx = 180.0f;
// Halfway between the panel's top 28 and bottom 476. The figure is clipped here and the second
// corner mark is turned about this height, so it has to stay the exact middle.
constexpr float kSplit = 252.0f;
// Face centre; everything of the head is placed from it.
constexpr Vec2 kFace{kCx, 134.0f};

constexpr Color kInk = Color::hex(0x2B1D14);
constexpr Color kGold = Color::hex(0xE0B03A);
constexpr Color kGoldDeep = Color::hex(0xA97A16);
constexpr Color kGoldLight = Color::hex(0xF7DC85);
constexpr Color kBlue = Color::hex(0x2456A6);
constexpr Color kBlueDeep = Color::hex(0x173A78);
constexpr Color kSkin = Color::hex(0xF7D7B8);
constexpr Color kPearl = Color::hex(0xFFF8EA);
constexpr Color kFur = Color::hex(0xFBF8F1);
constexpr Color kSteel = Color::hex(0xF2F4F8);
constexpr Color kSteelDeep = Color::hex(0xA3ACBB);
// Outline width of the large shapes; small details pass thinner widths of their own so that the
// ink does not swamp them.
constexpr float kLine = 1.8f;

// Three-stop gold, light at top and dark at bottom. The limits are absolute y values, not
// fractions of the shape, so callers pass the shape's own extent to get the whole range; a part
// that moves needs its limits moved too.
Paint goldPaint(float top, float bottom) {
    return Paint::linear({0, top}, {0, bottom}, {{0.0f, kGoldLight}, {0.5f, kGold}, {1.0f, kGoldDeep}});
}

// Two-colour version of goldPaint with the same absolute y limits. Both end points have x 0, so
// the colour varies with height alone.
Paint vertical(Color a, Color b, float top, float bottom) {
    return Paint::linear({0, top}, {0, bottom}, {{0, a}, {1, b}});
}

// Unites a left or right half with its reflection about the centre line. The y scale is 1, so the
// 0 in the pivot has no effect.
Shape withMirror(const Shape& s) {
    return s | s.scaled(Vec2{-1.0f, 1.0f}, {kCx, 0.0f});
}

// Five overlapping circles in a ring, united so that an outline follows the outer edge only. Their
// centres lie 1.05 petal radii from c, so c itself stays uncovered: with petal 7.5 the gap is
// 0.375. Callers hide it by painting a disc in the middle afterwards.
Shape flower(Vec2 c, float petal) {
    std::vector<Shape> petals;
    petals.reserve(5);
    for (int i = 0; i < 5; ++i)
        petals.push_back(Shape::circle(
            c + Vec2::polar(petal * 1.05f, 0.3f + static_cast<float>(i) * 2.0f * kPi / 5.0f), petal));
    return Shape::unite(petals);
}

// Has to be called after the object being held, because the fist covers the shaft and so appears
// to grip it.
void hand(Canvas& canvas, Vec2 at) {
    canvas.fillOutlined(Shape::ellipse(at, {9.5f, 8.0f}), kSkin, kInk, 1.4f);
    // Three finger creases, starting 6 left of the centre and ending 2 right of it, so they sit
    // towards one side of the fist.
    for (float dy : {-3.0f, 0.5f, 4.0f})
        canvas.fill(Shape::stroke({{at.x - 6.0f, at.y + dy}, {at.x + 2.0f, at.y + dy}}, 0.9f),
                    kInk.withAlpha(0.55f));
}

}  // namespace

// Keeps a reference to the font library, so the library must outlive the painter. It is used for
// the corner letters alone.
CourtPainter::CourtPainter(const FontLibrary& fonts) : fonts_(fonts) {}

// Robe, trim and paper depend on whether the suit is red: red suits get a red robe with blue trim,
// the others a near-black robe with red trim. Hair depends on rank and on the parity of the suit
// number.
CourtPainter::Palette CourtPainter::palette(int suit, int rank) {
    Palette p;
    if (SuitGlyph::isRed(suit)) {
        p.robe = Color::hex(0xC8102E);
        p.robeDeep = Color::hex(0x8E0A20);
        p.trim = kBlue;
        p.paper = Color::hex(0xFBF1E1);
    } else {
        p.robe = Color::hex(0x2A2C32);
        p.robeDeep = Color::hex(0x111214);
        p.trim = Color::hex(0xC8102E);
        p.paper = Color::hex(0xF1EEE6);
    }
    // Two shades per rank, so courts of the same rank do not all share one hair colour. A rank
    // other than 13 or 12 gets the jack's hair.
    switch (rank) {
        case 13:
            p.hair = suit % 2 == 0 ? Color::hex(0xEEE9DF) : Color::hex(0xD9CDBB);
            break;
        case 12:
            p.hair = suit % 2 == 0 ? Color::hex(0x8A4620) : Color::hex(0x3B2414);
            break;
        default:
            p.hair = suit % 2 == 0 ? Color::hex(0xC08136) : Color::hex(0x6A4120);
            break;
    }
    return p;
}

// Expects rank 11, 12 or 13; another value would get no headgear, since the three tests below are
// exact. The canvas clip is replaced on the way and left cleared at the end.
void CourtPainter::paint(Canvas& canvas, int suit, int rank) const {
    const Palette colors = palette(suit, rank);
    const Shape panel = Shape::box(kPanel, 10.0f);
    paintBackground(canvas, suit, colors);
    // The figure's parts deliberately run below the split, for example the robe to 256. The clip
    // cuts them at 252, so their bottom outlines never show as a line across the middle.
    canvas.setClip(panel & Shape::box({kPanel.x0, kPanel.y0, kPanel.x1, kSplit}));
    paintRobe(canvas, suit, rank, colors);
    // The head goes over the robe so that neck and beard overlap the collar, and the headgear then
    // goes over the hair.
    paintHead(canvas, rank, colors);
    if (rank == 13) paintKingCrown(canvas, colors);
    if (rank == 12) paintQueenTiara(canvas, colors);
    if (rank == 11) paintJackCap(canvas, colors);
    paintItem(canvas, suit, rank, colors);
    // The clip has to go before the frame and the lower corner mark are painted, as both reach
    // below the split.
    canvas.setClip(std::nullopt);
    // Hearts and clubs face the other way, like the two directions courts look in a real deck.
    if (suit == SuitGlyph::Hearts || suit == SuitGlyph::Clubs)
        canvas.flipHorizontal({kPanel.x0, kPanel.y0, kPanel.x1, kSplit});
    // Comes after the flip so that both halves show the figure facing the same way relative to its
    // own head.
    canvas.mirrorLowerHalf(kPanel);

    // Divider between the two halves, then the double frame.
    canvas.fill(Shape::box({kPanel.x0, kSplit - 1.2f, kPanel.x1, kSplit + 1.2f}), kGoldDeep);
    // Sits on top of the divider and is painted once, after mirroring, so the suit symbol in it
    // stays whole and upright.
    const Shape medallion = Shape::circle({kCx, kSplit}, 10.0f);
    canvas.fillOutlined(medallion, goldPaint(kSplit - 10.0f, kSplit + 10.0f), kGoldDeep, 1.6f);
    canvas.fill(SuitGlyph::placed(suit, {kCx, kSplit}, 11.0f), SuitGlyph::ink(suit));
    canvas.fill(panel.outline(3.0f), goldPaint(kPanel.y0, kPanel.y1));
    canvas.fill(panel.grown(-4.5f).outline(1.2f), SuitGlyph::ink(suit));
    // Last, so that the letters are not reversed by the flip and lie over any part of the figure
    // that reaches the corners.
    paintCorners(canvas, suit, rank, colors);
}

// Covers the full panel, not just the upper half, and runs before the clip is set.
void CourtPainter::paintBackground(Canvas& canvas, int suit, const Palette& colors) const {
    const Shape panel = Shape::box(kPanel, 10.0f);
    canvas.fill(panel, colors.paper);
    // A faint lattice of small suit symbols behind the figure.
    const Shape motif = SuitGlyph::placed(suit, {}, 9.0f);
    // Two copies of the same grid, the second moved by half a period (11 and 20), give a staggered
    // pattern. Changing the period means halving it again for that offset.
    const Vec2 period{22.0f, 40.0f};
    const Shape lattice = Shape::tiled(motif, {kCx, kSplit}, period, kPanel) |
                          Shape::tiled(motif, {kCx + 11.0f, kSplit + 20.0f}, period, kPanel);
    // Shrinking the panel by 6 keeps the symbols out of the strip where the double frame is drawn.
    canvas.fill(lattice & panel.grown(-6.0f), SuitGlyph::ink(suit).withAlpha(0.08f));
}

// Paints from the back forwards: body, sleeves, front panel, then the collar or neckline that
// hides the top of the front panel. The lower edges go past kSplit and rely on the clip set by
// paint().
void CourtPainter::paintRobe(Canvas& canvas, int suit, int rank, const Palette& colors) {
    const float shoulder = 184.0f;
    Path body({kCx, shoulder - 6.0f});
    // Traces the left side only, from the neck over the shoulder and down to the hem, then back to
    // the centre line. Both ends lie on kCx, so the reflection closes without a seam.
    body.lineTo({150.0f, shoulder - 2.0f})
        .cubicTo({116.0f, shoulder + 2.0f}, {90.0f, shoulder + 14.0f}, {84.0f, shoulder + 40.0f})
        .lineTo({82.0f, kSplit + 4.0f})
        .lineTo({kCx, kSplit + 4.0f})
        .mirrorX(kCx);
    const Shape robe = body.fill();
    canvas.fillOutlined(robe, vertical(colors.robe.shade(1.08f), colors.robeDeep, shoulder, kSplit), kInk,
                        kLine);

    // Sleeves: trim-coloured with a gold stripe and a fur or gold cuff at the bottom.
    for (float side : {-1.0f, 1.0f}) {
        const float x = kCx + side * 72.0f;
        // Sleeve centres start at x 108 and 252 and lean slightly outwards on the way down.
        // Intersecting with the robe trims the capsule to the shoulder and side, so nothing sticks
        // out of the silhouette.
        const Shape sleeve =
            Shape::capsule({x - side * 2.0f, shoulder + 20.0f}, {x + side * 4.0f, kSplit + 20.0f}, 13.0f) &
            robe;
        canvas.fillOutlined(
            sleeve, vertical(colors.trim.shade(1.1f), colors.trim.shade(0.7f), shoulder, kSplit), kInk, 1.3f);
        canvas.fill(
            Shape::capsule({x - side * 2.0f, shoulder + 22.0f}, {x + side * 4.0f, kSplit + 20.0f}, 2.5f) &
                robe,
            kGold);
    }

    // Front panel down the middle, different per rank.
    Path front({kCx - 15.0f, shoulder + 4.0f});
    // Widens from 15 either side of the centre at y 188 to 24 at y 256, suggesting a garment that
    // flares downwards.
    front.lineTo({kCx - 24.0f, kSplit + 4.0f}).mirrorX(kCx);
    const Shape placket = front.fill();
    if (rank == 11) {
        canvas.fillOutlined(placket, vertical(kBlue, kBlueDeep, shoulder, kSplit), kInk, 1.3f);
        // Each button gets its own gradient limits, y - 4 to y + 4. One gradient over the whole
        // row would leave every button almost flat in tone.
        for (float y : {204.0f, 222.0f, 240.0f})
            canvas.fillOutlined(Shape::circle({kCx, y}, 3.6f), goldPaint(y - 4, y + 4), kInk, 1.0f);
    } else {
        canvas.fillOutlined(placket, goldPaint(shoulder, kSplit), kInk, 1.3f);
        if (rank == 13) {
            for (float y : {208.0f, 232.0f})
                canvas.fill(SuitGlyph::placed(suit, {kCx, y}, 15.0f), SuitGlyph::ink(suit));
        } else {
            // Bodice lacing.
            std::vector<Vec2> zig;
            // Nine points alternate 7 left and 7 right of the centre while stepping down by 7,
            // from y 196 to exactly 252, so the lacing runs right up to the split.
            for (int i = 0; i <= 8; ++i)
                zig.push_back({kCx + (i % 2 ? 7.0f : -7.0f), 196.0f + static_cast<float>(i) * 7.0f});
            canvas.fill(Shape::stroke(zig, 1.6f), colors.robeDeep);
        }
    }

    if (rank == 13) {
        // Ermine collar: white fur with black tails.
        Path fur({kCx, shoulder - 8.0f});
        fur.cubicTo({156.0f, shoulder - 8.0f}, {118.0f, shoulder - 2.0f}, {98.0f, shoulder + 18.0f})
            .cubicTo({118.0f, shoulder + 34.0f}, {150.0f, shoulder + 30.0f}, {kCx, shoulder + 20.0f})
            .mirrorX(kCx);
        const Shape collar = fur.fill();
        canvas.fillOutlined(collar, kFur, kInk, 1.5f);
        // No tail at the centre, where the beard will hang over the collar.
        for (float dx : {-62.0f, -42.0f, -22.0f, 22.0f, 42.0f, 62.0f}) {
            // Tails further out sit a little higher, following the collar's rise: y is about 196.1
            // at 22 from the centre and 194.5 at 62. The intersection below cuts off whatever
            // would leave the fur.
            const Vec2 t{kCx + dx, shoulder + 13.0f - std::abs(dx) * 0.04f};
            canvas.fill(Path({t.x, t.y - 6.0f})
                                .lineTo({t.x - 3.0f, t.y + 3.5f})
                                .lineTo({t.x + 3.0f, t.y + 3.5f})
                                .fill() &
                            collar,
                        Color::hex(0x1A1A1A));
        }
    } else if (rank == 12) {
        // Low rounded neckline edged with gold and a pearl necklace.
        const Shape neckline = Shape::ellipse({kCx, shoulder - 6.0f}, {38.0f, 26.0f});
        // The gold ellipse reaches down to y 204 and the skin painted over it to 197, which leaves
        // a gold rim 7 wide at the lowest point.
        canvas.fillOutlined(neckline & robe, goldPaint(shoulder - 10.0f, shoulder + 20.0f), kInk, 1.3f);
        // The robe is grown by 4 here so that the skin also covers the ink line along the robe's
        // top edge; with the plain robe that line would cross the chest.
        canvas.fill(Shape::ellipse({kCx, shoulder - 8.0f}, {31.0f, 21.0f}) & robe.grown(4.0f), kSkin);
        for (int i = 0; i <= 10; ++i) {
            // Angles run from 0.1 to 0.9 of a half turn. As y grows downwards, the positive sine
            // makes the string hang: the sixth of the eleven pearls is lowest, at y 190, clear of
            // the neck that is painted later and ends at 182.
            const float a = kPi * (0.1f + 0.8f * static_cast<float>(i) / 10.0f);
            const Vec2 p = Vec2{kCx, shoulder - 12.0f} + Vec2{std::cos(a) * 25.0f, std::sin(a) * 18.0f};
            canvas.fillOutlined(Shape::circle(p, 2.7f), kPearl, kInk.withAlpha(0.7f), 0.8f);
        }
        canvas.fill(SuitGlyph::placed(SuitGlyph::Hearts, {kCx, shoulder + 10.0f}, 8.0f), colors.trim);
    } else {
        // Pleated white ruff.
        Path ruff({kCx, shoulder - 12.0f});
        // Upper edge of the left half, from the centre out to x 120; the loop then returns along
        // the pleated lower edge.
        ruff.cubicTo({kCx - 24.0f, shoulder - 12.0f}, {kCx - 46.0f, shoulder - 8.0f},
                     {kCx - 60.0f, shoulder + 2.0f});
        for (int i = 0; i <= 8; ++i) {
            const float x = kCx - 60.0f + static_cast<float>(i) * 7.5f;
            // Odd points hang 15 below the base line and even ones 8, which makes the pleats. The
            // 0.3 per step lifts them towards the centre: the first is at y 194, the last at
            // 191.6.
            ruff.lineTo({x, shoulder + 2.0f + (i % 2 ? 15.0f : 8.0f) - static_cast<float>(i) * 0.3f});
        }
        ruff.lineTo({kCx, shoulder + 12.0f});
        const Shape collar = withMirror(ruff.fill());
        canvas.fillOutlined(collar, kFur, kInk, 1.3f);
        // Fold lines fan out from the neck: the outermost starts 25.2 from the centre and ends 42
        // from it. The intersection keeps them inside the ruff.
        for (int i = -3; i <= 3; ++i)
            canvas.fill(Shape::stroke({{kCx + static_cast<float>(i) * 14.0f * 0.6f, shoulder - 6.0f},
                                       {kCx + static_cast<float>(i) * 14.0f, shoulder + 10.0f}},
                                      0.9f) &
                            collar,
                        kInk.withAlpha(0.45f));
    }
}

// Layers go from back to front: the queen's long hair, neck, ears, face, front hair, features, and
// last the king's beard. The rank chooses the hair and the mouth; the headgear painted next covers
// the top of the hair.
void CourtPainter::paintHead(Canvas& canvas, int rank, const Palette& colors) {
    const Vec2 radii = rank == 12 ? Vec2{27.0f, 33.0f} : Vec2{29.0f, 34.0f};
    const Shape head = Shape::ellipse(kFace, radii);
    // The highlight is centred up and to the left of the face centre, so the light seems to come
    // from there.
    const Paint skin = Paint::radial(kFace + Vec2{-8.0f, -10.0f}, 42.0f,
                                     {{0.0f, kSkin.shade(1.05f)}, {1.0f, kSkin.shade(0.9f)}});
    const Paint hairPaint =
        vertical(colors.hair.shade(1.18f), colors.hair.shade(0.9f), kFace.y - 40.0f, kFace.y + 70.0f);

    if (rank == 12) {
        // Long hair behind the head, falling to the shoulders.
        Path locks({kCx, kFace.y - 40.0f});
        locks
            .cubicTo({kCx - 30.0f, kFace.y - 40.0f}, {kCx - 40.0f, kFace.y - 14.0f},
                     {kCx - 38.0f, kFace.y + 16.0f})
            .cubicTo({kCx - 38.0f, kFace.y + 36.0f}, {kCx - 44.0f, kFace.y + 50.0f},
                     {kCx - 50.0f, kFace.y + 62.0f})
            .cubicTo({kCx - 34.0f, kFace.y + 66.0f}, {kCx - 22.0f, kFace.y + 56.0f},
                     {kCx - 18.0f, kFace.y + 40.0f})
            .lineTo({kCx, kFace.y + 40.0f})
            .mirrorX(kCx);
        canvas.fillOutlined(locks.fill(), hairPaint, kInk, kLine);
    }
    // Neck, ears, face.
    canvas.fillOutlined(Shape::box({kCx - 11.0f, kFace.y + 20.0f, kCx + 11.0f, kFace.y + 48.0f}, 3.0f),
                        kSkin.shade(0.92f), kInk, kLine);
    // Ears are centred on the head's side edge, 29 out, and painted before the face, so the face
    // hides their inner half. The queen has none because her hair falls there.
    if (rank != 12)
        for (float side : {-1.0f, 1.0f})
            canvas.fillOutlined(Shape::ellipse(kFace + Vec2{side * 29.0f, 3.0f}, {5.0f, 8.5f}),
                                kSkin.shade(0.95f), kInk, 1.4f);
    canvas.fillOutlined(head, skin, kInk, kLine);

    if (rank == 12) {
        // Fringe parted in the middle.
        const Shape cap = Shape::ellipse(kFace + Vec2{0.0f, -10.0f}, {30.0f, 26.0f}) -
                          Shape::ellipse(kFace + Vec2{0.0f, 10.0f}, {31.0f, 29.0f});
        // A narrow wedge cut from the top of the fringe. It ends 3 above the fringe's lower edge
        // at the centre, so the two sides remain one shape.
        const Shape part = Path({kCx, kFace.y - 36.0f})
                               .lineTo({kCx - 6.0f, kFace.y - 22.0f})
                               .lineTo({kCx + 5.0f, kFace.y - 22.0f})
                               .fill();
        // Growing the head by 2 lets the fringe cover the head's ink line while still following
        // its curve.
        canvas.fillOutlined((cap - part) & head.grown(2.0f), hairPaint, kInk, 1.4f);
    } else if (rank == 11) {
        for (float side : {-1.0f, 1.0f}) {
            std::vector<Shape> curls;
            curls.reserve(4);
            for (int i = 0; i < 4; ++i)
                curls.push_back(Shape::circle(kFace + Vec2{side * (29.0f + static_cast<float>(i) * 1.5f),
                                                           -20.0f + static_cast<float>(i) * 12.0f},
                                              8.5f - static_cast<float>(i) * 0.4f));
            // The curls are united first so that no ink lines appear where they overlap. Taking
            // away the head shrunk by 3 leaves hair lying 3 over the edge of the face, with no gap
            // between them.
            canvas.fillOutlined(Shape::unite(curls) - head.grown(-3.0f), hairPaint, kInk, 1.4f);
        }
        // Spans y 98 to 122. The cap's brim later hides the upper part, leaving a strip of hair on
        // the forehead.
        const Shape fringe = Shape::ellipse(kFace + Vec2{0.0f, -24.0f}, {27.0f, 12.0f}) & head.grown(1.0f);
        canvas.fillOutlined(fringe, hairPaint, kInk, 1.4f);
    } else {
        for (float side : {-1.0f, 1.0f}) {
            const Shape lock = Shape::ellipse(kFace + Vec2{side * 31.0f, -6.0f}, {10.0f, 20.0f});
            canvas.fillOutlined(lock - head.grown(-3.0f), hairPaint, kInk, 1.4f);
        }
    }

    // Eyes, brows, nose, cheeks, mouth.
    const float eyeY = kFace.y - 4.0f;
    for (float side : {-1.0f, 1.0f}) {
        const Vec2 eye{kCx + side * 11.0f, eyeY};
        const Shape white = Shape::ellipse(eye, {5.0f, 2.9f});
        canvas.fill(white, Color::hex(0xFFFDF8));
        // The iris is cut to the white of the eye, and the ink rim comes afterwards to cover the
        // cut edge.
        canvas.fill(Shape::circle(eye + Vec2{side * 0.8f, 0.3f}, 2.3f) & white, Color::hex(0x2A3B66));
        canvas.fill(white.outline(1.0f), kInk);
        if (rank == 12)
            canvas.fill(Shape::stroke({eye + Vec2{side * 4.5f, -2.0f}, eye + Vec2{side * 7.5f, -4.0f}}, 1.0f),
                        kInk);
        // The arc sweeps 0.8 radians centred on straight up, so the brow peaks 7 above the eye:
        // centre 5 below it, radius 12.
        canvas.fill(Shape::arc(eye + Vec2{0.0f, 5.0f}, 12.0f, -kPi * 0.5f - 0.4f, 0.8f, 1.8f),
                    rank == 13 ? Color::hex(0x8C8477) : colors.hair.shade(0.7f));
    }
    canvas.fill(
        Shape::stroke({{kCx + 0.5f, eyeY + 1.0f}, {kCx - 4.0f, eyeY + 16.0f}, {kCx + 2.0f, eyeY + 17.5f}},
                      1.4f),
        kInk.withAlpha(0.7f));
    for (float side : {-1.0f, 1.0f})
        canvas.fill(Shape::circle({kCx + side * 15.0f, eyeY + 14.0f}, 6.0f), Color::hex(0xEA8F8F, 0.25f));
    const float mouthY = kFace.y + 20.0f;
    if (rank == 12) {
        // The circle bites into the top of the lips to form the bow. Its lowest point is y 151.7
        // against the lips' top at 151.2, so the notch is just 0.5 deep.
        const Shape lips =
            Shape::ellipse({kCx, mouthY}, {6.5f, 2.8f}) - Shape::circle({kCx, mouthY - 4.5f}, 2.2f);
        canvas.fill(lips, Color::hex(0xC8243C));
    } else {
        // Sweeps from 45 to 135 degrees, the bottom of the circle with y downwards, which gives a
        // slight smile with its lowest point at y 156.
        canvas.fill(Shape::arc({kCx, mouthY - 5.0f}, 7.0f, kPi * 0.25f, kPi * 0.5f, 1.8f),
                    Color::hex(0xA4483F));
    }

    if (rank == 13) {
        // Full beard and moustache.
        Path beard({kCx, mouthY - 6.0f});
        beard
            .cubicTo({kCx - 12.0f, mouthY - 6.0f}, {kCx - 24.0f, mouthY - 4.0f},
                     {kCx - 28.0f, mouthY - 18.0f})
            .cubicTo({kCx - 32.0f, mouthY + 10.0f}, {kCx - 18.0f, mouthY + 36.0f}, {kCx, mouthY + 44.0f})
            .mirrorX(kCx);
        // Centred at y 156, where the mouth arc is lowest. Cutting this hole out of the beard lets
        // the mouth painted earlier show through, so the two have to move together.
        const Shape mouth = Shape::ellipse({kCx, mouthY + 2.0f}, {8.0f, 3.5f});
        canvas.fillOutlined(beard.fill() - mouth,
                            vertical(colors.hair, colors.hair.shade(0.82f), mouthY - 10.0f, mouthY + 44.0f),
                            kInk, 1.5f);
        // Strands spread by 15 percent on the way down, so the outer ones lean away from the
        // middle one.
        for (float x : {-10.0f, 0.0f, 10.0f})
            canvas.fill(Shape::stroke({{kCx + x, mouthY + 12.0f}, {kCx + x * 1.15f, mouthY + 32.0f}}, 1.0f),
                        Color::hex(0x9D968A));
        Path stache({kCx, mouthY - 4.0f});
        stache
            .cubicTo({kCx - 7.0f, mouthY - 8.0f}, {kCx - 19.0f, mouthY - 6.0f}, {kCx - 22.0f, mouthY + 3.0f})
            .cubicTo({kCx - 14.0f, mouthY - 1.0f}, {kCx - 7.0f, mouthY}, {kCx, mouthY})
            .mirrorX(kCx);
        canvas.fillOutlined(stache.fill(), colors.hair, kInk, 1.2f);
    }
}

// The cloth cap goes first, then the points in front of it, then the band, which hides the flat
// foot of the points. Everything hangs from base, 24 above the face centre.
void CourtPainter::paintKingCrown(Canvas& canvas, const Palette& colors) {
    const float base = kFace.y - 24.0f;
    canvas.fillOutlined(Shape::ellipse({kCx, base - 16.0f}, {30.0f, 22.0f}),
                        vertical(colors.robe.shade(1.1f), colors.robeDeep, base - 38.0f, base), kInk, kLine);
    // Left half of the zigzag, ending on the tall middle point at kCx; the reflection supplies the
    // other two points.
    const Shape points = Path({148.0f, base})
                             .lineTo({144.0f, base - 38.0f})
                             .lineTo({158.0f, base - 22.0f})
                             .lineTo({165.0f, base - 50.0f})
                             .lineTo({174.0f, base - 26.0f})
                             .lineTo({kCx, base - 58.0f})
                             .mirrorX(kCx)
                             .fill();
    canvas.fillOutlined(points, goldPaint(base - 58.0f, base), kInk, kLine);
    const Shape band = Shape::box({142.0f, base - 14.0f, 218.0f, base + 4.0f}, 3.0f);
    canvas.fillOutlined(band, goldPaint(base - 14.0f, base + 4.0f), kInk, kLine);
    for (float x : {-25.0f, 0.0f, 25.0f}) {
        // Exact comparison is fine because x comes straight from the literal list and is not
        // computed.
        const bool middle = x == 0.0f;
        canvas.fillOutlined(Shape::ellipse({kCx + x, base - 5.0f}, {middle ? 6.5f : 5.0f, 5.0f}),
                            middle ? kBlue : Color::hex(0xC8102E), kInk, 1.1f);
        canvas.fill(Shape::circle({kCx + x - 1.6f, base - 6.6f}, 1.4f), Color::white(0.85f));
    }
    // Repeats the tips of the path above, with the right-hand ones reflected by hand: 360 - 165 =
    // 195 and 360 - 144 = 216. Moving a point means moving its pearl here.
    for (Vec2 tip : {Vec2{144.0f, base - 38.0f}, Vec2{165.0f, base - 50.0f}, Vec2{kCx, base - 58.0f},
                     Vec2{195.0f, base - 50.0f}, Vec2{216.0f, base - 38.0f}})
        canvas.fillOutlined(Shape::circle(tip, 4.3f), kPearl, kInk, 1.2f);
    // This ornament is a diamond for each king, whatever the card's suit.
    canvas.fill(SuitGlyph::placed(SuitGlyph::Diamonds, {kCx, base - 28.0f}, 13.0f), kBlue);
}

void CourtPainter::paintQueenTiara(Canvas& canvas, const Palette& colors) {
    const float base = kFace.y - 30.0f;
    Path arch({148.0f, base + 4.0f});
    arch.cubicTo({150.0f, base - 8.0f}, {160.0f, base - 16.0f}, {166.0f, base - 10.0f})
        .cubicTo({169.0f, base - 24.0f}, {175.0f, base - 30.0f}, {kCx, base - 30.0f})
        .mirrorX(kCx);
    // Subtracting the ellipse hollows out the underside, leaving a curved band that is 27 high at
    // the centre (y 74 to 101) and thins towards the ends.
    const Shape tiara = arch.fill() - Shape::ellipse({kCx, base + 12.0f}, {28.0f, 15.0f});
    canvas.fillOutlined(tiara, goldPaint(base - 30.0f, base + 4.0f), kInk, kLine);
    canvas.fillOutlined(Shape::circle({kCx, base - 14.0f}, 7.0f), colors.trim, kInk, 1.2f);
    canvas.fill(Shape::circle({kCx - 2.2f, base - 16.2f}, 1.8f), Color::white(0.85f));
    // The pearls rise towards the middle with the arch: those 24 out sit at y 103, those 13 out at
    // about 97.
    for (float x : {-24.0f, -13.0f, 13.0f, 24.0f})
        canvas.fillOutlined(Shape::circle({kCx + x, base - 1.0f - (24.0f - std::abs(x)) * 0.55f}, 3.0f),
                            kPearl, kInk, 1.0f);
    // Flowers tucked in at each side of the tiara.
    for (float side : {-1.0f, 1.0f}) {
        const Vec2 c{kCx + side * 33.0f, base + 6.0f};
        // Painted after the tiara to hide its pointed ends. The gold disc that follows also fills
        // the small gap flower() leaves in the middle.
        canvas.fillOutlined(flower(c, 4.6f), Color::hex(0xFBF3F6), kInk, 1.1f);
        canvas.fill(Shape::circle(c, 2.8f), kGold);
    }
}

// The feather comes first so that the cap and brim cover its root, and the brim comes after the
// cap to hide its cut lower edge.
void CourtPainter::paintJackCap(Canvas& canvas, const Palette& colors) {
    const float brimY = kFace.y - 28.0f;
    // Feather sweeping up and back from the band.
    Path feather({kCx + 18.0f, brimY - 6.0f});
    feather.cubicTo({kCx + 26.0f, brimY - 34.0f}, {kCx + 42.0f, brimY - 56.0f}, {kCx + 64.0f, brimY - 66.0f})
        .cubicTo({kCx + 60.0f, brimY - 42.0f}, {kCx + 46.0f, brimY - 16.0f}, {kCx + 22.0f, brimY + 2.0f});
    canvas.fillOutlined(feather.fill(), vertical(kBlue.shade(1.2f), kBlueDeep, brimY - 66.0f, brimY), kInk,
                        1.5f);
    canvas.fill(Path({kCx + 20.0f, brimY - 2.0f})
                    .quadTo({kCx + 36.0f, brimY - 38.0f}, {kCx + 62.0f, brimY - 64.0f})
                    .stroke(1.3f),
                Color::hex(0xDCE6F7));
    // The box removes everything below y 108, giving the dome a flat bottom. That edge falls on
    // the brim's centre line, well inside the brim.
    const Shape crown = Shape::ellipse({kCx + 2.0f, brimY - 8.0f}, {32.0f, 22.0f}) -
                        Shape::box({100, brimY + 2.0f, 260, 300});
    canvas.fillOutlined(crown, vertical(colors.robe.shade(1.15f), colors.robeDeep, brimY - 30.0f, brimY),
                        kInk, kLine);
    const Shape brim =
        Shape::ellipse({kCx, brimY + 2.0f}, {39.0f, 9.0f}).rotated(-0.06f, {kCx, brimY + 2.0f});
    canvas.fillOutlined(brim, goldPaint(brimY - 7.0f, brimY + 11.0f), kInk, kLine);
    // For a tilt this small the height change is about x times the angle, so 0.06 matches the
    // brim's rotation: beads at -24 and 24 sit at about y 109.4 and 106.6. Change both values
    // together.
    for (float x : {-24.0f, -8.0f, 8.0f, 24.0f})
        canvas.fillOutlined(Shape::circle({kCx + x, brimY + 2.0f - x * 0.06f}, 2.3f), colors.trim, kInk,
                            0.8f);
}

// The order of the tests matters. The sceptre test takes the queen of spades before the general
// queen branch, and once kings and queens are handled the last three branches test the suit alone,
// for jacks. Kings hold the item at x 242, the others on the left; the flip in paint() later swaps
// the side for hearts and clubs.
void CourtPainter::paintItem(Canvas& canvas, int suit, int rank, const Palette& colors) {
    const Paint steel = vertical(kSteel, kSteelDeep, 50.0f, kSplit);
    // Shared wooden shaft. It runs 4 past the split so that the clip removes its bottom outline.
    const auto staff = [&](float x, float top) {
        canvas.fillOutlined(Shape::box({x - 3.2f, top, x + 3.2f, kSplit + 4.0f}, 1.5f),
                            vertical(Color::hex(0xA0703F), Color::hex(0x6B4423), top, kSplit), kInk, 1.3f);
    };
    if (rank == 13 && (suit == SuitGlyph::Spades || suit == SuitGlyph::Hearts)) {
        // Sword held upright at the side.
        const float x = 242.0f;
        const Shape blade = Path({x - 4.5f, kSplit})
                                .lineTo({x - 4.5f, 84.0f})
                                .lineTo({x, 72.0f})
                                .lineTo({x + 4.5f, 84.0f})
                                .lineTo({x + 4.5f, kSplit})
                                .fill();
        canvas.fillOutlined(blade, steel, kInk, 1.4f);
        canvas.fill(Shape::box({x - 0.6f, 88.0f, x + 0.6f, 196.0f}), Color::hex(0x8A93A3));
        // The guard, and the grip after it, go over the blade, and the hand then covers the middle
        // of the grip.
        canvas.fillOutlined(Shape::box({x - 17.0f, 196.0f, x + 17.0f, 204.0f}, 3.5f),
                            goldPaint(196.0f, 204.0f), kInk, 1.4f);
        canvas.fillOutlined(Shape::box({x - 4.0f, 204.0f, x + 4.0f, 236.0f}, 2.0f), colors.robeDeep, kInk,
                            1.2f);
        hand(canvas, {x, 222.0f});
    } else if (rank == 13 && suit == SuitGlyph::Diamonds) {
        // Battle axe.
        const float x = 242.0f;
        staff(x, 70.0f);
        // Large cutting edge on one side and a smaller back blade on the other. The 4 wide gap
        // between them lies over the shaft, which is 6.4 wide, so both look fixed to it.
        const Shape head = Path({x + 2.0f, 76.0f})
                               .cubicTo({x + 20.0f, 70.0f}, {x + 30.0f, 86.0f}, {x + 28.0f, 108.0f})
                               .cubicTo({x + 18.0f, 100.0f}, {x + 8.0f, 100.0f}, {x + 2.0f, 104.0f})
                               .fill() |
                           Path({x - 2.0f, 80.0f})
                               .cubicTo({x - 14.0f, 78.0f}, {x - 18.0f, 88.0f}, {x - 17.0f, 100.0f})
                               .cubicTo({x - 12.0f, 96.0f}, {x - 6.0f, 96.0f}, {x - 2.0f, 98.0f})
                               .fill();
        canvas.fillOutlined(head, steel, kInk, 1.4f);
        canvas.fillOutlined(Shape::circle({x, 68.0f}, 4.5f), goldPaint(63.0f, 73.0f), kInk, 1.1f);
        hand(canvas, {x, 222.0f});
    } else if ((rank == 13 && suit == SuitGlyph::Clubs) || (rank == 12 && suit == SuitGlyph::Spades)) {
        // Gold sceptre topped with an orb and cross.
        const float x = rank == 13 ? 242.0f : 118.0f;
        canvas.fillOutlined(Shape::box({x - 3.5f, 86.0f, x + 3.5f, kSplit + 4.0f}, 1.5f),
                            goldPaint(86.0f, kSplit), kInk, 1.3f);
        for (float y : {120.0f, 160.0f})
            canvas.fillOutlined(Shape::box({x - 6.0f, y, x + 6.0f, y + 5.0f}, 2.0f), goldPaint(y, y + 5.0f),
                                kInk, 1.0f);
        canvas.fillOutlined(Shape::circle({x, 78.0f}, 11.0f), goldPaint(67.0f, 89.0f), kInk, 1.4f);
        // The band is cut to a circle of 10.5, slightly less than the orb's 11, so it does not
        // paint over the orb's outline.
        canvas.fill(Shape::box({x - 11.0f, 76.5f, x + 11.0f, 79.5f}) & Shape::circle({x, 78.0f}, 10.5f),
                    kGoldDeep);
        // The bars are united before outlining so that no ink line crosses the middle. The foot
        // ends at y 68, 1 inside the orb, which hides the join.
        canvas.fillOutlined(
            Shape::box({x - 1.8f, 56.0f, x + 1.8f, 68.0f}) | Shape::box({x - 6.0f, 59.0f, x + 6.0f, 62.5f}),
            goldPaint(56.0f, 68.0f), kInk, 1.1f);
        canvas.fillOutlined(Shape::circle({x, 78.0f}, 3.0f), colors.trim, kInk, 0.8f);
        hand(canvas, {x, 222.0f});
    } else if (rank == 12) {
        // A flower on a long stem.
        const Vec2 bloom{122.0f, 178.0f};
        canvas.fill(Path({118.0f, kSplit}).quadTo({114.0f, 214.0f}, bloom).stroke(3.2f),
                    Color::hex(0x2E6B35));
        canvas.fillOutlined(Shape::ellipse({134.0f, 204.0f}, {10.0f, 4.6f}).rotated(-0.6f, {134.0f, 204.0f}),
                            Color::hex(0x3F8A46), kInk, 1.1f);
        // Spades never get here, so the last colour is the one for clubs.
        const Color petals = suit == SuitGlyph::Diamonds ? Color::hex(0xF3D36B)
                             : suit == SuitGlyph::Hearts ? Color::hex(0xF7F2F6)
                                                         : Color::hex(0xD8283F);
        canvas.fillOutlined(flower(bloom, 7.5f), petals, kInk, 1.3f);
        canvas.fillOutlined(Shape::circle(bloom, 4.5f), suit == SuitGlyph::Hearts ? kGold : colors.trim, kInk,
                            1.0f);
        // Placed on the bent stem rather than at its foot: about a third of the way along, the
        // curve passes x 116.7 at y 228. A change to the stem's control point needs a new hand
        // position.
        hand(canvas, {117.0f, 228.0f});
    } else if (suit == SuitGlyph::Hearts) {
        // A laurel branch held up.
        const float x = 124.0f;
        canvas.fill(Path({x, kSplit}).quadTo({x - 4.0f, 150.0f}, {x + 6.0f, 64.0f}).stroke(3.0f),
                    Color::hex(0x5B4020));
        for (int i = 0; i < 7; ++i) {
            // Seven pairs, 18 apart, from y 80 to 188. They stop above the hand at 222, and the
            // shift of 1.2 to the left per pair follows the stem's lean.
            const float y = 80.0f + static_cast<float>(i) * 18.0f;
            const float x0 = x + 4.0f - static_cast<float>(i) * 1.2f;
            for (float side : {-1.0f, 1.0f}) {
                const Vec2 leafAt{x0 + side * 8.0f, y - 4.0f};
                // Each leaf turns about its own centre, and the sign of side makes the angles of a
                // pair mirror each other.
                canvas.fillOutlined(Shape::ellipse(leafAt, {8.5f, 3.6f}).rotated(side * -0.6f, leafAt),
                                    Color::hex(0x3F8A46), kInk, 1.0f);
            }
        }
        hand(canvas, {x, 222.0f});
    } else if (suit == SuitGlyph::Clubs) {
        // Spear with a pennant in the trim colour.
        const float x = 124.0f;
        staff(x, 60.0f);
        // The tip reaches down to y 64 and so covers the shaft's square end at 60.
        canvas.fillOutlined(Path({x - 5.0f, 64.0f}).lineTo({x, 40.0f}).lineTo({x + 5.0f, 64.0f}).fill(),
                            steel, kInk, 1.3f);
        // Starts 3 from the shaft's centre, just inside its edge at 3.2, so no gap shows. The
        // inner point at x + 28 forms the swallowtail notch.
        const Shape pennant = Path({x + 3.0f, 70.0f})
                                  .quadTo({x + 22.0f, 72.0f}, {x + 40.0f, 82.0f})
                                  .lineTo({x + 28.0f, 88.0f})
                                  .lineTo({x + 38.0f, 96.0f})
                                  .quadTo({x + 20.0f, 96.0f}, {x + 3.0f, 98.0f})
                                  .fill();
        canvas.fillOutlined(
            pennant, vertical(colors.trim.shade(1.1f), colors.trim.shade(0.75f), 70.0f, 98.0f), kInk, 1.3f);
        canvas.fill(SuitGlyph::placed(suit, {x + 16.0f, 84.0f}, 11.0f), kGoldLight);
        hand(canvas, {x, 222.0f});
    } else {
        // Halberd: staff with an axe head and spike.
        const float x = 124.0f;
        staff(x, 76.0f);
        // Axe blade, back spike and top spike as one shape, sharing one fill and outline. The top
        // spike's foot is 3.2 to each side, the same as the shaft, so it continues the shaft's
        // sides.
        const Shape head =
            Path({x + 2.0f, 86.0f})
                .cubicTo({x + 18.0f, 88.0f}, {x + 25.0f, 104.0f}, {x + 23.0f, 120.0f})
                .cubicTo({x + 14.0f, 113.0f}, {x + 7.0f, 113.0f}, {x + 2.0f, 115.0f})
                .fill() |
            Path({x - 2.0f, 94.0f}).lineTo({x - 15.0f, 100.0f}).lineTo({x - 2.0f, 106.0f}).fill() |
            Path({x - 3.2f, 80.0f}).lineTo({x, 54.0f}).lineTo({x + 3.2f, 80.0f}).fill();
        canvas.fillOutlined(head, steel, kInk, 1.4f);
        // A collar over the lower corner of the blade, so that the head looks clamped to the
        // shaft.
        canvas.fillOutlined(Shape::box({x - 4.5f, 114.0f, x + 4.5f, 122.0f}, 1.0f), goldPaint(114.0f, 122.0f),
                            kInk, 1.0f);
        hand(canvas, {x, 222.0f});
    }
}

// The panel's own letter and pip, below the notch that the card's corner index cuts into the panel.
void CourtPainter::paintCorners(Canvas& canvas, int suit, int rank, const Palette& colors) const {
    const char* letter = rank == 13 ? "K" : rank == 12 ? "Q" : "J";
    // The letter and the pip below it share x 88, which keeps them in one column.
    const Shape mark = fonts_.text(FontLibrary::Face::SerifBold, letter, 26.0f).translated({88.0f, 88.0f});
    const Shape pip = SuitGlyph::placed(suit, {88.0f, 117.0f}, 21.0f);
    for (bool turned : {false, true}) {
        // A half turn about the panel's centre takes the letter from (88, 88) to (272, 416), so it
        // reads upright when the card is turned round.
        const auto place = [&](const Shape& s) { return turned ? s.rotated(kPi, {kCx, kSplit}) : s; };
        // A paper-coloured rim 3 wide separates the marks from the lattice and from any part of
        // the figure behind them.
        canvas.fill(place(mark.grown(3.0f) | pip.grown(3.0f)), colors.paper);
        // The gradient stays in card coordinates and is not turned with the letter, so its limits
        // are given again: 504 - 101 = 403 and 504 - 75 = 429. Both letters are therefore light at
        // the top as the card lies.
        canvas.fillOutlined(place(mark), goldPaint(turned ? 403.0f : 75.0f, turned ? 429.0f : 101.0f), kInk,
                            1.5f);
        canvas.fill(place(pip), SuitGlyph::ink(suit));
    }
}

}  // namespace cascade::assetgen
