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

std::vector<std::string> firstFrameImages(const std::string& scene) {
    // The felt is the one large image; the logo shows over it on the splash and the menu, the card back and
    // the empty piles' frames on the table.
    if (scene.empty() || scene == "Splash" || scene == "Menu") return {"Textures/Felt", "Textures/Logo"};
    if (scene.starts_with("Game-"))
        return {"Textures/Felt", "Textures/Back", "Textures/frame1", "Textures/border-back", "Textures/deck"};
    return {};
}

}  // namespace cascade
