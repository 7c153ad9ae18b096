/*
 * Passes a tap on to GameScript's recycle when a game exists.
 */
#include "game/TurnDeck.h"

#include "game/GameScript.h"

namespace cascade {

void TurnDeck::OnPointerClick(PointerEvent&) {
    if (GameScript* game = GameScript::instance.get()) game->recycle();
}

}  // namespace cascade
