/*
 * Plays out the automatic moves to the foundations on copies of the piles, recording each card as
 * it goes. HitCards starts every pass at the waste and returns once a pass finds no move.
 */
#include "game/Solve.h"

#include "game/DragCheck.h"
#include "game/GameScript.h"
#include "game/Pile.h"

namespace cascade {
namespace {

Pile* fittingFoundation(const Card& card, const std::vector<std::unique_ptr<Pile>>& foundations) {
    for (const auto& f : foundations)
        if (DragCheck::fitsFoundation(*f, card)) return f.get();
    return nullptr;
}

}  // namespace

std::vector<Card> Solve::HitCards() const {
    const auto waste = _gameScript.GetWastePile();
    const auto columns = _gameScript.GetTablePile();
    const auto foundations = _gameScript.GetSuitPile();
    std::vector<Card> moves;
    // The copies own their cards, so moving a card between them only moves the reference.
    const auto send = [&](Pile& from, Card* card, Pile& to) {
        // Records the card before it moves, as a new value, so the answer outlives the copied
        // piles.
        moves.emplace_back(card->suitValue(), card->rankValue(), card->isVisible());
        from.removeCard(card);
        to.addCard(card);
    };
    // A pass moves at most one card, so pass 52 is the last: 52 moves cover the whole deck.
    for (int pass = 1;; ++pass) {
        if (Card* w = waste->getCard(); w) {
            if (Pile* target = fittingFoundation(*w, foundations)) {
                send(*waste, w, *target);
                if (pass > 51) break;
                continue;
            }
        }
        bool moved = false;
        for (const auto& column : columns) {
            Card* top = column->getCard();
            // A face-down top is passed over, since only a visible card may go up.
            if (!top || !top->isVisible()) continue;
            if (Pile* target = fittingFoundation(*top, foundations)) {
                send(*column, top, *target);
                moved = true;
                break;
            }
        }
        if (!moved || pass > 51) break;
    }
    return moves;
}

}  // namespace cascade
