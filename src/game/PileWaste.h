#pragma once
// The waste "PileWaste": fans its newest cards over the slot anchors.
#include <vector>

#include "game/Pile.h"

namespace cascade {

class PileWaste : public Pile {
public:
    PileWaste(GameScript& game, std::vector<SceneObject*> gets, const std::string& name);
    void drawDeck() override;

private:
    std::vector<SceneObject*> _gets;
};

}  // namespace cascade
