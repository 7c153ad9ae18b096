#pragma once
// The stock "PileDraw": a faint, smaller frame that takes the tap on the empty stock.
#include "game/Pile.h"

namespace cascade {

class PileDeck : public Pile {
public:
    PileDeck(GameScript& game, Vec3 position, const std::string& name);
    // A uniform shuffle (Fisher-Yates) drawing from the global random generator, so a seed repeats a deal.
    void shuffle();
};

}  // namespace cascade
