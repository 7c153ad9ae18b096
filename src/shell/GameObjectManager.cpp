/*
 * Guards the two ways out of a running game with one shared check. Both buttons pass their scene
 * change as a function pointer, which runs at once or from the warning's OK; Cancel leaves the
 * game as it was.
 */
#include "shell/GameObjectManager.h"

#include "common/SavedGame.h"
#include "common/SoundConfig.h"
#include "shell/NotiBoard.h"
#include "shell/ScreenFader.h"

namespace cascade {
namespace {

void reload() {
    if (ScreenFader* fader = ScreenFader::Instance()) fader->FadeAndReload();
}

void toMenu() {
    if (ScreenFader* fader = ScreenFader::Instance()) fader->FadeToScene("Menu");
}

// The OK closure copies `go` and the abandon callback rather than the manager, so it holds no
// reference to the component.
void goOrAsk(const GameObjectManager& manager, void (*go)()) {
    SoundConfig::Instance().Play("click");
    if (manager.isGameWon && manager.isGameWon()) {
        go();
        return;
    }
    // As the warning says, the game is lost: it is not kept to continue either.
    NotiBoard::Instance().OpenNotiChoosen(GameObjectManager::kLoseScoreWarning, "OK", "Cancel", "Warning",
                                          [go, abandon = manager.abandonGame] {
                                              if (abandon)
                                                  abandon();
                                              else
                                                  SavedGame::discard();
                                              // Comes after the game is given up, so the scene
                                              // change starts with nothing left to continue.
                                              go();
                                          },
                                          {});
}

}  // namespace

void GameObjectManager::NewGame() {
    goOrAsk(*this, reload);
}
void GameObjectManager::BackToMenu() {
    goOrAsk(*this, toMenu);
}

}  // namespace cascade
