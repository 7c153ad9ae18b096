#include "game/DragCard.h"

#include "game/Card.h"
#include "game/GameScript.h"
#include "game/PileDrag.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace cascade {

std::unique_ptr<PileDrag>& DragCard::dragPileStorage() {
    static std::unique_ptr<PileDrag> pile;
    return pile;
}

PileDrag* DragCard::dragPile() { return dragPileStorage().get(); }

void DragCard::Start() {
    GameScript* game = GameScript::instance;
    auto& pile = dragPileStorage();
    if (!pile && game) pile = std::make_unique<PileDrag>(*game, Vec3{0, -5, 0}, "PileDrag");
}

void DragCard::OnPointerClick(PointerEvent&) { OnSingleClick(); }

void DragCard::OnSingleClick() {
    GameScript* game = GameScript::instance;
    if (!game) return;
    Pile* pile = nullptr;
    Card* tapped = nullptr;
    game->getTargetPile(&gameObject(), pile, tapped);
    if (tapped) pile = tapped->getPile();
    if (!pile) return;
    const Card* last = dragPile() ? dragPile()->getCard() : nullptr;
    Log::info("Clicked: " + pile->getPileName() + " drag: " + std::to_string(dragPile() ? dragPile()->count() : 0) +
              " last: " + (last ? last->name() : "null"));
    if (pile->getPileName() == "PileDraw") {
        // The deal takes its cards from the stock: no draws until it is over.
        if (pile->count() > 0 && !GameScript::IsGameState(GameScript::GameState::begin)) {
            game->drawCardWaste();
            game->PlayAudio("slide");
        }
        ResetCardEffect();
    }
}

void DragCard::ResetCardEffect() {
    ResetDragPile();
    countDuplicateTableClick = 0;
}

void DragCard::ResetDragPile() {
    if (PileDrag* pile = dragPile()) pile->removeCards();
}

}  // namespace cascade
