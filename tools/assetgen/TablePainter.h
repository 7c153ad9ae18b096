#pragma once
// The table: card back, empty slots, drop shadow, selection and hint outlines, felt background.
#include "Canvas.h"
#include "Color.h"
#include "FontLibrary.h"

namespace cascade::assetgen {

class TablePainter {
public:
    explicit TablePainter(const FontLibrary& fonts);

    Canvas back() const;
    Canvas columnSlot() const;      // frame1
    Canvas stockSlot() const;       // deck
    Canvas foundationSlot() const;  // border-back
    Canvas shadow() const;
    // Glowing outline around a card-sized hole: core near the edge, glow further out.
    Canvas highlight(Color core, Color glow) const;
    Canvas felt() const;

private:
    const FontLibrary& fonts_;
};

}  // namespace cascade::assetgen
