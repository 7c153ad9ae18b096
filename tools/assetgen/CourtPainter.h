#pragma once
// Jacks, queens and kings: a framed picture panel holding a geometric half-length figure in the suit's
// colours with gold and blue, mirrored top to bottom like a real court card, with the rank letter and
// suit in the panel corners.
#include "Canvas.h"
#include "Color.h"
#include "FontLibrary.h"
#include "Rect.h"

namespace cascade::assetgen {

class CourtPainter {
public:
    explicit CourtPainter(const FontLibrary& fonts);

    // rank 11 jack, 12 queen, 13 king.
    void paint(Canvas& canvas, int suit, int rank) const;
    // The picture panel, in card pixels.
    static constexpr Rect panel() { return {68.0f, 28.0f, 292.0f, 476.0f}; }

private:
    struct Palette {
        Color robe;
        Color robeDeep;
        Color trim;
        Color hair;
        Color paper;
    };

    static Palette palette(int suit, int rank);
    void paintBackground(Canvas& canvas, int suit, const Palette& colors) const;
    static void paintRobe(Canvas& canvas, int suit, int rank, const Palette& colors);
    static void paintHead(Canvas& canvas, int rank, const Palette& colors);
    static void paintKingCrown(Canvas& canvas, const Palette& colors);
    static void paintQueenTiara(Canvas& canvas, const Palette& colors);
    static void paintJackCap(Canvas& canvas, const Palette& colors);
    static void paintItem(Canvas& canvas, int suit, int rank, const Palette& colors);
    void paintCorners(Canvas& canvas, int suit, int rank, const Palette& colors) const;

    const FontLibrary& fonts_;
};

}  // namespace cascade::assetgen
