#pragma once
// The stock "PileDraw": a faint, smaller frame that takes the tap on the empty stock.
#include "game/Pile.h"

namespace cascade {

class PileDeck : public Pile {
public:
    PileDeck(GameScript& game, Vec3 position, const std::string& name);
    // Exactly 100 random exchanges of two positions (the same position may be drawn twice).
    void shuffle();
};

}  // namespace cascade
