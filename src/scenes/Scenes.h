#pragma once
// The app's scenes and templates, registered with the engine in build order.
#include <string>
#include <vector>

#include "platform/Texture.h"

namespace cascade {

class SceneObject;

// Registers the templates ("Prefabs/Card", "Prefabs/Pile", ...) and the scenes "Splash", "Menu",
// "Game-Landscape" and "Game-Portrait", in that build order.
void registerScenes();
// The images the first frame of a scene (empty: the first of the build order) draws that take longest to
// decode, the felt with its copy at the screen's size: the app makes them while the window opens.
std::vector<TextureCache::Ahead> firstFrameImages(const std::string& scene, int screenWidth,
                                                  int screenHeight);

void buildGameScene(SceneObject& root, bool portrait);
void buildMenuScene(SceneObject& root);
void buildSplashScene(SceneObject& root);
void registerTemplates();
void registerEffectTemplates();
// Hands the online layer to the shell's start-up controller and the backend's notices to the dialogs.
void registerOnlineServices();
// The dialog boards "Prefab/NotiBoard" and "Prefab/NotiBoard3".
void registerDialogTemplates();
// The leaderboard's row template "Prefab/RankElement".
void registerLeaderboardTemplates();
// Shows the leaderboard screen over the menu, made on its first opening.
void openLeaderboard();
// The statistics panel "PopupStatistics" on the menu's interface root, hidden until ButtonStatistics.
void buildStatisticsPanel(SceneObject& ui);

}  // namespace cascade
