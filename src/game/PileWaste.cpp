/*
 * Lays out the waste over the anchor objects given at construction, giving the newest n cards a
 * slot each and stacking the rest at the last of those slots.
 */
#include "game/PileWaste.h"

#include "game/Card.h"
#include "game/DragCard.h"
#include "game/GameScript.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace cascade {

// The base is initialised before _gets, so gets[0] is read before the vector is moved away.
PileWaste::PileWaste(GameScript& game, std::vector<SceneObject*> gets, const std::string& name)
    : Pile(game, Kind::Waste, gets.empty() ? Vec3{} : gets[0]->position(), name), _gets(std::move(gets)) {
    showFrameImage(false);
    if (SceneObject* object = frame()) object->AddComponent<DragCard>();
}

void PileWaste::drawDeck() {
    if (cards.empty() || _gets.empty()) return;
    const int n = game_ ? game_->CardsToDraw() : 1;
    Card* top = cards.back();
    if (!top->gameobject || !top->gameobject->parent()) return;
    const int t = top->gameobject->parent()->childCount() - 1;
    const int total = count();
    const auto slot = [this](int k) {
        return _gets[static_cast<size_t>(std::min<int>(k, static_cast<int>(_gets.size()) - 1))]->position();
    };
    int fanned = 0;
    // With n = 3 and 5 cards, cards 4, 3 and 2 take slots 0, 1 and 2 at orders t, t - 1 and t - 2;
    // cards 1 and 0 follow at slot 2.
    for (int k = 0; k < n && k < total; ++k, ++fanned) {
        Card& card = *cards[static_cast<size_t>(total - 1 - k)];
        placeCard(card, slot(k), t - k);
        Log::info("[Waste-Front] " + card.name() + " - " + std::to_string(t - k - 1));
    }
    const Vec3 restSlot = slot(n > 0 ? n - 1 : 0);
    for (int i = total - 1 - fanned, m = fanned; i >= 0; --i, ++m)
        placeCard(*cards[static_cast<size_t>(i)], restSlot, t - m);
}

}  // namespace cascade
