/*
 * Keeps an ordered list of card pointers and mirrors that order on screen. List changes alter only
 * the data; cards move on the table when drawDeck runs, which starts from the frame's position and
 * the bottom card's drawing index. Moving a run between piles takes three steps in order: copy it
 * with ListToMove, cut it with RemoveCards, then add it to the target.
 */
#include "game/Pile.h"

#include <algorithm>

#include "game/Card.h"
#include "game/Const.h"
#include "game/GameScript.h"
#include "platform/Image.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"
#include "platform/Tween.h"

namespace cascade {

Pile::Pile(Kind kind) : kind_(kind) {}
Pile::~Pile() = default;

Card* Pile::addCopy(int suit, int rank, bool faceUp) {
    // The copy stays owned here until the pile is destroyed, even after it leaves `cards`.
    ownedCopies_.push_back(std::make_unique<Card>(suit, rank, faceUp));
    addCard(ownedCopies_.back().get());
    return ownedCopies_.back().get();
}

Pile::Pile(GameScript& game, Kind kind, Vec3 position, const std::string& name)
    : game_(&game), name_(name), kind_(kind) {
    SceneObject* object = Templates::Instantiate("Prefabs/Pile", game.cardsContainer());
    gameobject = object;
    if (!object) return;
    object->name = name;
    texture = TextureCache::get("Textures/frame1");
    if (auto* image = object->GetComponent<Image>()) image->sprite = texture;
    object->setPosition(position);
    object->setSize(game.cardSize());
}

void Pile::showFrameImage(bool on) {
    if (SceneObject* object = frame())
        if (auto* image = object->GetComponent<Image>()) image->enabled = on;
}

bool Pile::contains(const Card* card) const {
    return std::find(cards.begin(), cards.end(), card) != cards.end();
}

// Nothing here takes the card out of its former pile; the caller removes it there.
void Pile::addCard(Card* card) {
    cards.push_back(card);
    card->setPile(this);
}

void Pile::addCards(const std::vector<Card*>& addList) {
    for (Card* card : addList) addCard(card);
}

Card* Pile::getLastCardVisible() const {
    for (Card* card : cards)
        if (card->isVisible()) return card;
    return nullptr;
}

std::vector<Card*> Pile::ListToMove(const Card* card) const {
    auto it = std::find(cards.begin(), cards.end(), card);
    return {it, cards.end()};
}

void Pile::RemoveCards(const Card* card) {
    auto it = std::find(cards.begin(), cards.end(), card);
    // For a card not in the pile this erases the empty range at the end, so nothing changes.
    cards.erase(it, cards.end());
}

void Pile::removeCard(const Card* card) {
    auto it = std::find(cards.begin(), cards.end(), card);
    // Unlike the range form, erasing a single end() iterator is undefined, hence the check.
    if (it != cards.end()) cards.erase(it);
}

void Pile::removeCards() {
    while (!cards.empty()) cards.pop_back();
}

int Pile::startIndex() const {
    if (cards.empty() || !cards.front()->gameobject) return 0;
    return cards.front()->gameobject->GetSiblingIndex();
}

void Pile::placeCard(Card& card, Vec3 position, int drawingIndex) {
    if (!card.gameobject) return;
    Tween::MoveTo(*card.gameobject.get(), position, Const::ThoiGianXepBai);
    // The drawing order changes at once, while the glide is still under way.
    card.gameobject->SetSiblingIndex(drawingIndex);
}

void Pile::drawDeck() {
    SceneObject* object = frame();
    if (!object) return;
    Vec3 p = object->position();
    const int s = startIndex();
    for (size_t k = 0; k < cards.size(); ++k) {
        // `p` is a copy, so the frame stays put: with the frame at z 0 and `s` 8, three cards get
        // z -0.1, -0.2, -0.3 and indices 8, 9, 10.
        p.z -= 0.1f;
        placeCard(*cards[k], p, s + static_cast<int>(k));
    }
}

}  // namespace cascade
