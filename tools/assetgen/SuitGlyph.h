#pragma once
// The four suit symbols as shapes one unit tall, centred on the origin, point or stem downwards.
#include "Color.h"
#include "Shape.h"

namespace cascade::assetgen {

class SuitGlyph {
public:
    enum Suit { Diamonds = 0, Hearts = 1, Spades = 2, Clubs = 3 };

    // Sampled once per process, so stamping many pips stays cheap.
    static const Shape& unit(int suit);
    // The symbol height pixels tall centred on center, turned upside down when flipped.
    static Shape placed(int suit, Vec2 center, float height, bool flipped = false);
    static bool isRed(int suit) { return suit == Diamonds || suit == Hearts; }
    static Color ink(int suit);
    // The spade without its stem, in the same unit frame, for ornaments that follow the blade.
    static Shape spadeBlade();

private:
    static Shape build(int suit);
};

}  // namespace cascade::assetgen
