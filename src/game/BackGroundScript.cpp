/*
 * Forwards a click on its object to the card effect looked up at start, which removes the borders
 * and empties the drag pile.
 */
#include "game/BackGroundScript.h"

#include "game/CardClickEffect.h"
#include "platform/Log.h"

namespace cascade {

void BackGroundScript::Start() {
    cardClickEffect = CardClickEffect::instance.get();
}

void BackGroundScript::OnPointerClick(PointerEvent&) {
    Log::info("Background Clicked!");
    if (CardClickEffect* effect = cardClickEffect.get()) effect->CardDown();
}

}  // namespace cascade
