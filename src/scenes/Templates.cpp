#include "game/DragCard.h"
#include "platform/DropShadow.h"
#include "platform/Image.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"
#include "scenes/Scenes.h"

namespace cascade {

void registerTemplates() {
    // A card: its drop shadow (shown while dragged) under the face or back image, and the input handler.
    Templates::registerTemplate("Prefabs/Card", [](SceneObject& card) {
        auto& shadow = card.AddComponent<DropShadow>();
        shadow.sprite = TextureCache::get("Textures/Shadow");
        shadow.enabled = false;
        card.AddComponent<Image>().raycastTarget = true;
        card.AddComponent<DragCard>();
    });
    // A pile's frame on the table.
    Templates::registerTemplate("Prefabs/Pile", [](SceneObject& pile) {
        pile.AddComponent<Image>().sprite = TextureCache::get("Textures/frame1");
    });
}

}  // namespace cascade
