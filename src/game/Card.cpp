/*
 * Ties a card's suit and rank to a scene object and its two images. The live constructor fills the
 * shared image cache, instantiates the template and names the object by suit and rank; that name
 * is also the key of the face image and the way the effects find the object. The data-only
 * constructor touches neither the scene nor the cache. Turning the card or reassigning its images
 * ends in setTexture, which shows the side that frontVisible selects.
 */
#include "game/Card.h"

#include "game/DragCard.h"
#include "game/GameScript.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"

namespace cascade {

std::map<std::string, std::shared_ptr<Texture>>& Card::spriteCards() {
    static std::map<std::string, std::shared_ptr<Texture>> cache;
    return cache;
}

std::shared_ptr<Texture>& Card::backSprite() {
    static std::shared_ptr<Texture> sprite;
    return sprite;
}

std::string Card::nameOf(int suit, int rank) {
    return std::to_string(suit) + "_" + std::to_string(rank);
}
std::string Card::name() const {
    return nameOf(suitValue(), rankValue());
}

void Card::LoadSpriteCards() {
    auto& cache = spriteCards();
    // Both the faces and the back must be present to skip the load, so while the back is missing
    // each new card tries again.
    if (!cache.empty() && backSprite()) return;
    for (const auto& texture : TextureCache::getFolder("Textures/Set")) {
        const auto& path = texture->name();
        // The key is what follows the last slash, so a name ending in "/0_1" is stored as "0_1",
        // the form nameOf builds. Without a slash npos + 1 wraps to 0 and the whole name is kept.
        cache[path.substr(path.find_last_of('/') + 1)] = texture;
    }
    backSprite() = TextureCache::get("Textures/Back");
}

Card::Card(int suitValue, int rank, GameScript& gameScript) {
    LoadSpriteCards();
    gameobject = Templates::Instantiate("Prefabs/Card", gameScript.cardsContainer());
    if (!gameobject) return;
    gameobject->name = nameOf(suitValue, rank);
    cardHasScored = false;
    suit = static_cast<Suit>(suitValue);
    rang = static_cast<Rang>(rank);
    auto& cache = spriteCards();
    auto it = cache.find(gameobject->name);
    if (it != cache.end())
        front = it->second;
    else
        Log::error("Card image not found: " + gameobject->name);
    back = backSprite();
    // The handler keeps this raw pointer, so the card must stay at its address for as long as its
    // object can receive input.
    if (auto* handler = gameobject->GetComponent<DragCard>()) handler->setCardScript(this);
    setTexture();
    gameobject->setSize(gameScript.cardSize());
}

Card::Card(int suitValue, int rank, bool visible)
    : frontVisible(visible), suit(static_cast<Suit>(suitValue)), rang(static_cast<Rang>(rank)) {}

void Card::setDeck(int /*deck: there is one card back*/) {
    if (!gameobject) return;
    auto& cache = spriteCards();
    auto it = cache.find(gameobject->name);
    front = it != cache.end() ? it->second : nullptr;
    back = backSprite();
    setTexture();
}

void Card::setTexture() {
    if (!gameobject) return;
    if (auto* image = gameobject->GetComponent<Image>()) image->sprite = frontVisible ? front : back;
}

void Card::flip() {
    frontVisible = !frontVisible;
    setTexture();
}

}  // namespace cascade
