#include "scenes/Scenes.h"

#include "platform/SceneManager.h"

namespace cascade {

void registerScenes() {
    registerTemplates();
    registerEffectTemplates();
    registerDialogTemplates();
    registerLeaderboardTemplates();
    registerOnlineServices();
    SceneManager::registerScene("Splash", buildSplashScene);
    SceneManager::registerScene("Menu", buildMenuScene);
    SceneManager::registerScene("Game-Landscape", [](SceneObject& root) { buildGameScene(root, false); });
    SceneManager::registerScene("Game-Portrait", [](SceneObject& root) { buildGameScene(root, true); });
}

}  // namespace cascade
