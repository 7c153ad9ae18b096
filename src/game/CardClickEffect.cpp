/*
 * Marks cards by hanging a border object on each and remembering card and border in two parallel
 * lists. ClickCard finds the scene object by name and passes it to setBoder; resetBoderCards
 * destroys the borders and empties both lists together.
 */
#include "game/CardClickEffect.h"

#include <algorithm>

#include "game/Card.h"
#include "game/DragCard.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"

namespace cascade {

void CardClickEffect::Start() {
    if (!container) Log::error("container not found!");
}

void CardClickEffect::ClickCard(const Card& cardObject, int vaitro) {
    SceneObject* card = SceneObject::Find(Card::nameOf(cardObject.suitValue(), cardObject.rankValue()));
    if (card)
        setBoder(card, vaitro);
    else
        Log::error("Card not found!");
}

void CardClickEffect::setBoder(SceneObject* card, int vaitro) {
    if (!card) return;
    const Handle<SceneObject> handle(card);
    // A card that already has a border keeps it, even if it is now asked for with another vaitro.
    if (std::find(Cards.begin(), Cards.end(), handle) != Cards.end()) return;
    // Both templates look the same; the run's top card gets its own so it can be told apart.
    SceneObject* boder =
        Templates::Instantiate(vaitro == 1 ? "Prefab/boderLastCard" : "Prefab/BorderCard1", card);
    if (!boder) {
        Log::error("Boder not found!");
        return;
    }
    // Both lists grow only once the border exists, so they stay in step and a card whose template
    // failed can be tried again.
    boders.emplace_back(boder);
    Cards.push_back(handle);
}

void CardClickEffect::resetBoderCards() {
    // A border may already be gone along with its card; its handle then gives null and is skipped.
    for (const auto& boder : boders)
        if (SceneObject* object = boder.get()) SceneObject::Destroy(object);
    Cards = {};
    boders = {};
}

void CardClickEffect::CardDown() {
    resetBoderCards();
    DragCard::ResetDragPile();
}

}  // namespace cascade
