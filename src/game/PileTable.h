#pragma once
// A column "PileTable1".."PileTable7": a downward cascade, with wide steps while the column is short.
#include "game/Pile.h"

namespace cascade {

class PileTable : public Pile {
public:
    PileTable(GameScript& game, Vec3 position, const std::string& name);
    void drawDeck() override;

    // Wide steps for short columns: up to 9 cards in a landscape scene, 11 in a portrait one.
    static bool usesWideSteps(int cardCount, const std::string& sceneName);
    static float stepAfter(bool faceUp, bool wide) {
        return wide ? (faceUp ? 0.37f : 0.2f) : (faceUp ? 0.26f : 0.15f);
    }
};

}  // namespace cascade
