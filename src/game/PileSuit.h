#pragma once
// A foundation "PileDiamond", "PileHeart", "PileSpade" or "PileClub". The names only place the four frames:
// an empty foundation takes the ace of any suit.
#include "game/Pile.h"

namespace cascade {

class PileSuit : public Pile {
public:
    enum class Suit { diamond = 0, heart = 1, spade = 2, club = 3 };
    PileSuit(GameScript& game, Vec3 position, const std::string& name);
};

}  // namespace cascade
