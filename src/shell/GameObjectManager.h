#pragma once
// The play scene's new-game and back-to-menu buttons: both ask before a game in progress is thrown away, and
// go at once when the game is won.
#include <functional>

#include "platform/Component.h"

namespace cascade {

class GameObjectManager : public Component {
public:
    static constexpr const char* kLoseScoreWarning = "Quiting or restarting this game will lost your score.";

    // Whether the game is won, answered by the play scene that carries the buttons (the shell does not know
    // the game); unset, every game counts as in progress.
    std::function<bool()> isGameWon;
    // Gives the game up when the player confirms the warning (set by the play scene); unset, only the kept
    // game is forgotten.
    std::function<void()> abandonGame;

    void NewGame();
    void BackToMenu();
};

}  // namespace cascade
