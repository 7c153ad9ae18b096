#pragma once
// The game in progress kept in the settings store, as the menu and the play scene share it: the menu offers
// to continue it, the play scene writes and reads it.
#include <string>

namespace cascade::SavedGame {

// Whether a game is kept to continue.
bool exists();
// Forgets the kept game and its undo steps, durably, in one save with the changes pending (a new game, a
// game left through the warning, a won game).
void discard();
// The settings key of the kept game's undo step at this index (0 the first).
std::string stepKey(int index);
// Set by the menu's continue button: the next play scene continues the kept game instead of dealing.
inline bool continueRequested = false;

}  // namespace cascade::SavedGame
