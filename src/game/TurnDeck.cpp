#include "game/TurnDeck.h"

#include "game/GameScript.h"

namespace cascade {

void TurnDeck::OnPointerClick(PointerEvent&) {
    GameScript* game = GameScript::instance.get();
    // During the deal the stock still feeds the columns.
    if (!game || GameScript::IsGameState(GameScript::GameState::begin)) return;
    game->turnDeck();
}

}  // namespace cascade
