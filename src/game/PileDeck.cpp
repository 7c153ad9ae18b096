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
    const int n = count();
    if (n == 0) return;
    for (int swap = 0; swap < 100; ++swap) {
        const int i = Random::Range(0, n), j = Random::Range(0, n);
        std::swap(cards[static_cast<size_t>(i)], cards[static_cast<size_t>(j)]);
    }
}

}  // namespace cascade
