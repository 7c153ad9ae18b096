#pragma once
// The move rules: whether the cards of the drag pile may land on a target pile, and the move itself. Only the
// drag pile's first card is compared with the target. fitsColumn and fitsFoundation are the one statement of
// the rules: the moves, the hint search and the auto-complete all ask them.
#include <array>

namespace cascade {

class Card;
class Pile;
class PileDeck;
class PileDrag;
class PileSuit;
class PileTable;
class PileWaste;

class DragCheck {
public:
    DragCheck(PileDeck* d, PileWaste* w, std::array<PileTable*, 7> t, std::array<PileSuit*, 4> s);

    // Moves the drag pile's cards onto hitPile when the rules allow it. The drag pile is empty afterwards
    // either way; hitCard (the card under the pointer) only served the caller to find hitPile.
    bool Drop(Pile* hitPile, PileDrag* dragPile, Card* hitCard);
    // Sends the drag pile's single card to the first foundation, in slot order, that takes it; hit names it.
    bool DoubleClick(PileDrag* dragPile, PileSuit*& hit);

    // The rules on their own, for any pile (data-only copies too): whether a run headed by `first` may go
    // onto the column, and whether the single `card` may go onto the foundation.
    static bool fitsColumn(const Pile& column, const Card& first);
    static bool fitsFoundation(const Pile& foundation, const Card& card);

private:
    PileDeck* _deckPile;
    PileWaste* _wastePile;
    std::array<PileTable*, 7> _tablePile;
    std::array<PileSuit*, 4> _suitPile;
};

}  // namespace cascade
