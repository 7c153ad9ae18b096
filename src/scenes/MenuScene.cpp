#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Image.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "scenes/Scenes.h"
#include "scenes/Ui.h"

namespace cascade {

void buildMenuScene(SceneObject& root) {
    SceneObject& canvasObject = root.CreateChild("Canvas");
    canvasObject.AddComponent<Canvas>();
    SceneObject& felt = ui::panel(canvasObject, "Felt", "Textures/Felt", {1, 1, 1, 1});
    ui::fill(felt);
    SceneObject& logo = ui::panel(canvasObject, "Logo", "Textures/Logo", {1, 1, 1, 1});
    logo.GetComponent<Image>()->preserveAspect = true;
    ui::place(logo, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 140}, {720, 225});
    Button& play = ui::textButton(canvasObject, "ButtonPlay", "Play", {280, 88}, ui::kButtonTint, [] {
        SceneManager::LoadScene(Camera::main().isPortrait() ? "Game-Portrait" : "Game-Landscape");
    });
    ui::place(play.gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -80}, {280, 88});
}

void buildSplashScene(SceneObject& root) {
    SceneObject& canvasObject = root.CreateChild("Canvas");
    canvasObject.AddComponent<Canvas>();
    SceneObject& felt = ui::panel(canvasObject, "Felt", "Textures/Felt", {1, 1, 1, 1});
    ui::fill(felt);
    SceneObject& logo = ui::panel(canvasObject, "Logo", "Textures/Logo", {1, 1, 1, 1});
    logo.GetComponent<Image>()->preserveAspect = true;
    ui::place(logo, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {820, 256});
}

}  // namespace cascade
