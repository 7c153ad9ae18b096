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

std::vector<TextureCache::Ahead> firstFrameImages(const std::string& scene, int screenWidth,
                                                  int screenHeight) {
    // The felt is the one large image, drawn over the whole screen; the logo shows over it on the splash and
    // the menu, the card back and the empty piles' frames on the table.
    const TextureCache::Ahead felt{"Textures/Felt", screenWidth, screenHeight};
    if (scene.empty() || scene == "Splash" || scene == "Menu") return {felt, {"Textures/Logo"}};
    if (scene.starts_with("Game-"))
        return {felt, {"Textures/Back"}, {"Textures/frame1"}, {"Textures/border-back"}, {"Textures/deck"}};
    return {};
}

}  // namespace cascade
