/*
 * Decides whether the drag pile's cards may land on a pile and moves them if so. The two fits
 * functions only read the piles; Drop and DoubleClick ask them first, then add the cards to the
 * target, take them from the source and empty the drag pile. A refused move empties the drag pile
 * too but leaves the cards in their source.
 */
#include "game/DragCheck.h"

#include "game/Card.h"
#include "game/PileDrag.h"
#include "game/PileSuit.h"
#include "platform/Log.h"

namespace cascade {

DragCheck::DragCheck(PileDeck* d, PileWaste* w, std::array<PileTable*, 7> t, std::array<PileSuit*, 4> s)
    : _deckPile(d), _wastePile(w), _tablePile(t), _suitPile(s) {}

// An empty column takes only a king. Otherwise the top card must be face up, one rank higher and
// of the other colour: a black 8 takes a red 7, since 8 == 7 + 1.
bool DragCheck::fitsColumn(const Pile& column, const Card& first) {
    const Card* top = column.getCard();
    if (!top) return first.hasRang() == Card::Rang::Koenig;
    return top->isVisible() && top->rankValue() == first.rankValue() + 1 && top->isRed() != first.isRed();
}

// An empty foundation takes an ace of any suit, and that first card then fixes the suit: on 0_1
// only 0_2 fits next.
bool DragCheck::fitsFoundation(const Pile& foundation, const Card& card) {
    const Card* top = foundation.getCard();
    if (!top) return card.hasRang() == Card::Rang::As;
    return card.rankValue() == top->rankValue() + 1 && card.hasSuit() == foundation.firstCard()->hasSuit();
}

namespace {

// The pile the drag pile's cards still lie in.
Pile* sourceOf(const PileDrag& dragPile) {
    if (Pile* source = dragPile.getSourcePile()) return source;
    return dragPile.firstCard() ? dragPile.firstCard()->getPile() : nullptr;
}

}  // namespace

bool DragCheck::Drop(Pile* hitPile, PileDrag* dragPile, Card* /*hitCard*/) {
    // With nothing to move nothing may move or score.
    if (!dragPile || dragPile->count() == 0) return false;
    Card* first = dragPile->firstCard();
    // Looked up before any card is added elsewhere, because the fallback asks the card itself
    // which pile it lies in.
    Pile* source = sourceOf(*dragPile);
    if (hitPile && source && hitPile != dragPile) {
        const Pile::Kind target = hitPile->kind();
        if (target == Pile::Kind::Table && fitsColumn(*hitPile, *first)) {
            // A separate copy of the run, so the list handed to the column does not depend on the
            // drag pile's own.
            const std::vector<Card*> moving = dragPile->cards;
            hitPile->addCards(moving);
            source->RemoveCards(first);
            dragPile->removeCards();
        } else if (target == Pile::Kind::Suit && dragPile->count() == 1 && fitsFoundation(*hitPile, *first)) {
            hitPile->addCard(first);
            source->removeCard(first);
            dragPile->removeCards();
        }
    }
    // Only a completed move has emptied the drag pile by now, so empty means success. This relies
    // on the early return for a pile that came in empty.
    if (dragPile->count() == 0) return true;
    dragPile->removeCards();
    return false;
}

bool DragCheck::DoubleClick(PileDrag* dragPile, PileSuit*& hit) {
    hit = nullptr;
    if (!dragPile || dragPile->count() == 0) return false;
    Pile* source = sourceOf(*dragPile);
    if (dragPile->count() == 1 && source) {
        Card* card = dragPile->firstCard();
        for (PileSuit* foundation : _suitPile) {
            if (!foundation || !fitsFoundation(*foundation, *card)) continue;
            foundation->addCard(card);
            source->removeCard(card);
            dragPile->removeCards();
            hit = foundation;
            // An ace fits every empty foundation, so the search must end at the first match or the
            // card would be added more than once.
            break;
        }
    }
    if (dragPile->count() == 0) {
        Log::info("Khop!");
        return true;
    }
    dragPile->removeCards();
    Log::info("Khong khop!");
    return false;
}

}  // namespace cascade
