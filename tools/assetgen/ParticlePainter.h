#pragma once
// White particle sprites (tinted by the particle colour): suit symbols with a soft glow, a round glow,
// a twinkle star and a small dot.
#include "Canvas.h"

namespace cascade::assetgen {

class ParticlePainter {
public:
    static Canvas suit(int suit);  // 128 x 128
    static Canvas spark();         // 64 x 64
    static Canvas star();          // 64 x 64
    static Canvas dot();           // 32 x 32
};

}  // namespace cascade::assetgen
