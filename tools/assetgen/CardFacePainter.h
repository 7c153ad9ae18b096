#pragma once
// The 52 card faces: paper, corner indices, classic pip layouts, ornate aces; courts come from CourtPainter.
#include "Canvas.h"
#include "CourtPainter.h"
#include "FontLibrary.h"

namespace cascade::assetgen {

class CardFacePainter {
public:
    explicit CardFacePainter(const FontLibrary& fonts);

    // suit 0 diamonds, 1 hearts, 2 spades, 3 clubs; rank 1 (ace) to 13 (king).
    Canvas paint(int suit, int rank) const;

    // The paper of a card: cream with a thin darker edge, transparent outside the rounded corners.
    static void paintPaper(Canvas& canvas, const Rect& card);
    // The suit colour with a gentle top-lit gradient over the given vertical span.
    static Paint suitPaint(int suit, float top, float bottom);

private:
    void paintIndices(Canvas& canvas, int suit, int rank) const;
    static void paintPips(Canvas& canvas, int suit, int rank);
    void paintAce(Canvas& canvas, int suit) const;
    void paintSpadeAce(Canvas& canvas) const;

    const FontLibrary& fonts_;
    CourtPainter courts_;
};

}  // namespace cascade::assetgen
