#pragma once
// The single drag pile: the player's selection, or the cards being dragged. It only refers to cards that
// still lie in their source pile, so adding to it leaves their pile links alone.
#include "game/Pile.h"

namespace cascade {

class PileDrag : public Pile {
public:
    PileDrag(GameScript& game, Vec3 position, const std::string& name);

    void setSourcePile(Pile* pile) { sourcePile = pile; }
    Pile* getSourcePile() const { return sourcePile; }
    void AddCard(Card* card) { cards.push_back(card); }
    void AddCards(const std::vector<Card*>& addList) {
        cards.insert(cards.end(), addList.begin(), addList.end());
    }

    Pile* sourcePile = nullptr;
};

}  // namespace cascade
