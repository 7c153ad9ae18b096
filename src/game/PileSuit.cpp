/*
 * Completes the common Pile setup by giving the frame a faint border image that receives taps and
 * a DragCard component.
 */
#include "game/PileSuit.h"

#include "game/DragCard.h"
#include "platform/Image.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"

namespace cascade {

PileSuit::PileSuit(GameScript& game, Vec3 position, const std::string& name)
    : Pile(game, Kind::Suit, position, name) {
    SceneObject* object = frame();
    // With no frame object there is nothing to dress, so the pile stays undecorated.
    if (!object) return;
    texture = TextureCache::get("Textures/border-back");
    if (auto* image = object->GetComponent<Image>()) {
        image->sprite = texture;
        image->color = {1, 1, 1, 50.f / 255.f};
        image->raycastTarget = true;
    }
    object->AddComponent<DragCard>();
}

}  // namespace cascade
