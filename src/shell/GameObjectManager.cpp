#include "shell/GameObjectManager.h"

#include "game/GameScript.h"
#include "shell/NotiBoard.h"
#include "shell/ScreenFader.h"
#include "shell/SoundConfig.h"

namespace cascade {
namespace {

void reload() {
    if (ScreenFader* fader = ScreenFader::Instance()) fader->FadeAndReload();
}

void toMenu() {
    if (ScreenFader* fader = ScreenFader::Instance()) fader->FadeToScene("Menu");
}

void goOrAsk(void (*go)()) {
    SoundConfig::Instance().Play("click");
    if (GameScript::gameState == GameScript::GameState::gamewon) {
        go();
        return;
    }
    NotiBoard::Instance().OpenNotiChoosen(GameObjectManager::kLoseScoreWarning, "OK", "Cancel", "Warning", go,
                                          {});
}

}  // namespace

void GameObjectManager::NewGame() {
    goOrAsk(reload);
}
void GameObjectManager::BackToMenu() {
    goOrAsk(toMenu);
}

}  // namespace cascade
