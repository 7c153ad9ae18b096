#include "game/PileDeck.h"

#include <utility>

#include "game/TurnDeck.h"
#include "platform/Image.h"
#include "platform/Random.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"

namespace cascade {

PileDeck::PileDeck(GameScript& game, Vec3 position, const std::string& name)
    : Pile(game, Kind::Deck, position, name) {
    SceneObject* object = frame();
    if (!object) return;
    texture = TextureCache::get("Textures/deck");
    if (auto* image = object->GetComponent<Image>()) {
        image->sprite = texture;
        image->color = {1, 1, 1, 50.f / 255.f};
    }
    object->localScale = {0.7f, 0.7f, 0.7f};
    object->AddComponent<TurnDeck>();
}

void PileDeck::shuffle() {
    // Each place, from the top down, takes a card drawn from those not yet placed, so every order of the
    // cards is equally likely.
    for (int i = count() - 1; i > 0; --i) {
        const int j = Random::Range(0, i + 1);
        std::swap(cards[static_cast<size_t>(i)], cards[static_cast<size_t>(j)]);
    }
}

}  // namespace cascade
