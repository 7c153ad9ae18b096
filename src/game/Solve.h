#pragma once
// The auto-complete's move finder: on data-only copies of the waste, the columns and the foundations, sends
// one card a pass to the first foundation that takes it (the waste first, then the columns from the left) and
// answers the cards in the order they went up. It never changes the live table.
#include <vector>

#include "game/Card.h"

namespace cascade {

class GameScript;

class Solve {
public:
    explicit Solve(GameScript& gameScript) : _gameScript(gameScript) {}
    std::vector<Card> HitCards() const;

private:
    GameScript& _gameScript;
};

}  // namespace cascade
