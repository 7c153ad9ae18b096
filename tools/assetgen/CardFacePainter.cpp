#include "CardFacePainter.h"

#include <array>
#include <numbers>
#include <string>
#include <vector>

#include "CardMetrics.h"
#include "SuitGlyph.h"

namespace cascade::assetgen {
namespace {

constexpr float kW = CardMetrics::kWidth;
constexpr float kH = CardMetrics::kHeight;
constexpr Vec2 kCenter{kW * 0.5f, kH * 0.5f};
constexpr float kPi = std::numbers::pi_v<float>;

// Corner index: the rank with its suit beside it, in one row. The row fits in the strip of a card that
// another card covers at the tightest column step of a landscape table (about an eighth of the card's
// height), so both stay readable down a long column.
constexpr float kIndexLeft = 13.0f;
constexpr float kRankCap = 44.0f;
constexpr float kIndexY = 8.0f + kRankCap * 0.5f;
constexpr float kIndexPipHeight = 38.0f;
constexpr float kIndexGap = 4.0f;

// Pip grid: three columns, rows from kTop to kBottom.
constexpr float kPipHeight = 66.0f;
constexpr float kLeft = 0.30f * kW;
constexpr float kMid = 0.5f * kW;
constexpr float kRight = 0.70f * kW;
constexpr float kTop = 0.195f * kH;
constexpr float kBottom = kH - kTop;

struct Pip {
    float x;
    float row;  // 0 = top row, 1 = bottom row
};

std::vector<Pip> layout(int rank) {
    const std::array<Pip, 4> sideTopBottom{{{kLeft, 0}, {kRight, 0}, {kLeft, 1}, {kRight, 1}}};
    std::vector<Pip> pips;
    auto sides = [&](std::initializer_list<float> rows) {
        for (float r : rows) {
            pips.push_back({kLeft, r});
            pips.push_back({kRight, r});
        }
    };
    switch (rank) {
        case 2:
            pips = {{kMid, 0}, {kMid, 1}};
            break;
        case 3:
            pips = {{kMid, 0}, {kMid, 0.5f}, {kMid, 1}};
            break;
        case 4:
            pips.assign(sideTopBottom.begin(), sideTopBottom.end());
            break;
        case 5:
            pips.assign(sideTopBottom.begin(), sideTopBottom.end());
            pips.push_back({kMid, 0.5f});
            break;
        case 6:
            sides({0, 0.5f, 1});
            break;
        case 7:
            sides({0, 0.5f, 1});
            pips.push_back({kMid, 0.25f});
            break;
        case 8:
            sides({0, 0.5f, 1});
            pips.push_back({kMid, 0.25f});
            pips.push_back({kMid, 0.75f});
            break;
        case 9:
            sides({0, 1.0f / 3.0f, 2.0f / 3.0f, 1});
            pips.push_back({kMid, 0.5f});
            break;
        case 10:
            sides({0, 1.0f / 3.0f, 2.0f / 3.0f, 1});
            pips.push_back({kMid, 1.0f / 6.0f});
            pips.push_back({kMid, 5.0f / 6.0f});
            break;
        default:
            break;
    }
    return pips;
}

std::string rankText(int rank) {
    switch (rank) {
        case 1:
            return "A";
        case 11:
            return "J";
        case 12:
            return "Q";
        case 13:
            return "K";
        default:
            return std::to_string(rank);
    }
}

}  // namespace

CardFacePainter::CardFacePainter(const FontLibrary& fonts) : fonts_(fonts), courts_(fonts) {}

void CardFacePainter::paintPaper(Canvas& canvas, const Rect& card) {
    const Shape outer = Shape::box(card, CardMetrics::kCornerRadius * card.width() / kW);
    const Shape face = outer.grown(-1.6f);
    // The edge is only a band (reaching a pixel under the face so no seam shows through), which keeps
    // the full-card work to a single fill.
    canvas.fill(outer - face.grown(-1.0f), Color::hex(0xB9B2A4));
    canvas.fill(face, Paint::linear({0, card.y0}, {0, card.y1},
                                    {{0.0f, Color::hex(0xFFFEFA)}, {1.0f, Color::hex(0xF6F1E6)}}));
}

Paint CardFacePainter::suitPaint(int suit, float top, float bottom) {
    const Color base = SuitGlyph::ink(suit);
    const Color lit = SuitGlyph::isRed(suit) ? Color::hex(0xDE2A45) : Color::hex(0x3A3A3E);
    const Color deep = SuitGlyph::isRed(suit) ? Color::hex(0xA90A24) : Color::hex(0x0E0E10);
    return Paint::linear({0, top}, {0, bottom}, {{0.0f, lit}, {0.45f, base}, {1.0f, deep}});
}

Canvas CardFacePainter::paint(int suit, int rank) const {
    Canvas canvas(CardMetrics::kWidth, CardMetrics::kHeight, CardMetrics::kSupersample);
    paintPaper(canvas, CardMetrics::card());
    if (rank == 1) {
        if (suit == SuitGlyph::Spades) {
            paintSpadeAce(canvas);
        } else {
            paintAce(canvas, suit);
        }
    } else if (rank >= 11) {
        courts_.paint(canvas, suit, rank);
    } else {
        paintPips(canvas, suit, rank);
    }
    paintIndices(canvas, suit, rank);
    return canvas;
}

void CardFacePainter::paintIndices(Canvas& canvas, int suit, int rank) const {
    Shape rankShape =
        fonts_.text(FontLibrary::Face::SansBold, rankText(rank), kRankCap, rank == 10 ? -0.12f : 0.0f);
    // Two-digit ranks are narrowed so the suit still fits beside them.
    if (rank == 10) rankShape = rankShape.scaled(Vec2{0.78f, 1.0f});
    const Rect& ink = rankShape.bounds();
    const Shape placedRank = rankShape.translated({kIndexLeft - ink.x0, kIndexY});
    const float pipX = placedRank.bounds().x1 + kIndexGap + kIndexPipHeight * 0.5f;
    const Shape index = placedRank | SuitGlyph::placed(suit, {pipX, kIndexY}, kIndexPipHeight);
    if (rank >= 11) {
        // The court's frame steps aside for the index: a paper notch edged in gold.
        const Shape notch =
            Shape::box({-20.0f, -20.0f, index.bounds().x1 + 8.0f, index.bounds().y1 + 8.0f}, 10.0f);
        for (float turn : {0.0f, kPi}) {
            canvas.fill(notch.rotated(turn, kCenter) & Shape::box(CourtPainter::panel()).grown(2.0f),
                        Color::hex(0xFFFEFA));
            canvas.fill(notch.outline(1.6f).rotated(turn, kCenter) & Shape::box(CourtPainter::panel()),
                        Color::hex(0xC9A227));
        }
    }
    canvas.fill(index, SuitGlyph::ink(suit));
    canvas.fill(index.rotated(kPi, kCenter), SuitGlyph::ink(suit));
}

void CardFacePainter::paintPips(Canvas& canvas, int suit, int rank) {
    for (const Pip& pip : layout(rank)) {
        const float y = kTop + (kBottom - kTop) * pip.row;
        const Shape s = SuitGlyph::placed(suit, {pip.x, y}, kPipHeight, pip.row > 0.5f);
        canvas.fill(s, suitPaint(suit, y - kPipHeight * 0.5f, y + kPipHeight * 0.5f));
    }
}

void CardFacePainter::paintAce(Canvas& canvas, int suit) const {
    const float h = 176.0f;
    const Color gold = Color::hex(0xC9A227);
    // A ring of beads with small pips at the four quarters frames the big pip.
    std::vector<Shape> beads;
    for (int i = 0; i < 40; ++i) {
        if (i % 10 == 0) continue;
        beads.push_back(
            Shape::circle(kCenter + Vec2::polar(122.0f, static_cast<float>(i) * kPi / 20.0f), 1.9f));
    }
    canvas.fill(Shape::unite(beads), gold);
    for (int i = 0; i < 4; ++i) {
        const float a = static_cast<float>(i) * kPi * 0.5f;
        canvas.fill(SuitGlyph::placed(suit, kCenter + Vec2::polar(122.0f, a), 15.0f), SuitGlyph::ink(suit));
    }
    const Shape pip = SuitGlyph::placed(suit, kCenter, h);
    canvas.fill(pip, suitPaint(suit, kCenter.y - h * 0.5f, kCenter.y + h * 0.5f));
    if (suit == SuitGlyph::Clubs) {
        // The club's lobes are too narrowly joined for an inlay to follow; a rule outside it instead.
        canvas.fill(pip.grown(6.0f).outline(1.6f), gold);
    } else {
        canvas.fill(pip.grown(-8.0f).outline(2.2f), gold);
        canvas.fill(pip.grown(-13.0f).outline(0.9f), gold.withAlpha(0.6f));
    }
}

void CardFacePainter::paintSpadeAce(Canvas& canvas) const {
    const int suit = SuitGlyph::Spades;
    const float h = 236.0f;
    const Vec2 c{kCenter.x, kCenter.y - 6.0f};
    const Color ink = SuitGlyph::ink(suit);
    const Color gold = Color::hex(0xC9A227);
    // A fine rosette of small diamonds behind the spade.
    Shape ring = Shape::circle(kCenter, 150.0f).outline(1.6f);
    for (int i = 0; i < 32; ++i) {
        const float a = static_cast<float>(i) * kPi / 16.0f;
        ring = ring | SuitGlyph::placed(SuitGlyph::Diamonds, kCenter + Vec2::polar(140.0f, a), 10.0f)
                          .rotated(a + kPi * 0.5f, kCenter + Vec2::polar(140.0f, a));
    }
    canvas.fill(ring, gold);
    const Shape pip = SuitGlyph::placed(suit, c, h);
    canvas.fill(pip.grown(4.0f), Color::hex(0xFFFDF8));
    canvas.fill(pip, suitPaint(suit, c.y - h * 0.5f, c.y + h * 0.5f));
    // The inner gold rules follow the blade only, not the thin stem.
    const Shape blade = SuitGlyph::spadeBlade().scaled(h).translated(c);
    canvas.fill(blade.grown(-10.0f).outline(2.4f), gold);
    canvas.fill(blade.grown(-16.0f).outline(1.0f), gold.withAlpha(0.7f));
    // Maker's banner across the foot of the spade.
    const Rect band = Rect::around({kCenter.x, c.y + h * 0.43f}, {92.0f, 15.0f});
    const Shape ribbon = Shape::box(band, 4.0f);
    canvas.fillOutlined(ribbon, Color::hex(0xFFFBF0), gold, 2.4f);
    canvas.fill(fonts_.text(FontLibrary::Face::SerifBold, "CASCADE", 13.0f, 0.35f).translated(band.center()),
                ink);
}

}  // namespace cascade::assetgen
