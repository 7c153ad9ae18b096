#include "game/DragCard.h"

#include <string>

#include "game/Card.h"
#include "game/CardClickEffect.h"
#include "game/DragCheck.h"
#include "game/GameScript.h"
#include "game/PileDrag.h"
#include "platform/Camera.h"
#include "platform/DropShadow.h"
#include "platform/EventSystem.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Tween.h"

namespace cascade {
namespace {

std::string vecText(Vec3 v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

}  // namespace

std::unique_ptr<PileDrag>& DragCard::dragPileStorage() {
    static std::unique_ptr<PileDrag> pile;
    return pile;
}

PileDrag* DragCard::dragPile() {
    return dragPileStorage().get();
}

void DragCard::Start() {
    GameScript* game = GameScript::instance.get();
    auto& pile = dragPileStorage();
    // One drag pile serves every play scene; its frame goes with the scene that made it, so a later scene
    // makes a fresh one (which also starts the scene with nothing selected).
    if (game && (!pile || !pile->frame()))
        pile = std::make_unique<PileDrag>(*game, Vec3{0, -5, 0}, "PileDrag");
}

void DragCard::OnPointerClick(PointerEvent&) {
    OnSingleClick();
}

// ---- taps

void DragCard::OnSingleClick() {
    GameScript* game = GameScript::instance.get();
    PileDrag* drag = dragPile();
    if (!game || !drag) return;
    Pile* pile = nullptr;
    Card* tapped = nullptr;
    game->getTargetPile(&gameObject(), pile, tapped);
    if (tapped) pile = tapped->getPile();
    if (!pile) return;
    const Card* last = drag->getCard();
    Log::info("Clicked: " + pile->getPileName() + " drag: " + std::to_string(drag->count()) +
              " last: " + (last ? last->name() : "null"));
    if (pile->kind() == Pile::Kind::Deck) {
        // The deal takes its cards from the stock: no draws until it is over.
        game->draw();
        ResetCardEffect();
        return;
    }
    if (pile->kind() == Pile::Kind::Table || pile->kind() == Pile::Kind::Waste) {
        // Whichever card of a column was tapped, a face-down top card is what turns up.
        if (pile->kind() == Pile::Kind::Table && pile->count() > 0 && game->Flip(pile->getCard())) {
            ResetCardEffect();
            return;
        }
        if (pile->count() > 0 && pile->getCard()->isVisible()) {
            if (drag->count() == 0 || (tapped && drag->contains(tapped))) {
                if (++countDuplicateTableClick > 1) {
                    countDuplicateTableClick = 0;
                    OnDoubleClick();
                    ResetCardEffect();
                    return;
                }
            }
        } else {
            countDuplicateTableClick = 0;
        }
    } else {
        countDuplicateTableClick = 0;
    }
    if (drag->count() == 0) {
        XuLyClick(tapped);
        return;
    }
    const bool moved = game->Drop(pile, drag, tapped);
    ResetCardEffect();
    countDuplicateTableClick = 0;
    if (!moved) {
        // The refused target becomes the selection and counts as tapped once.
        XuLyClick(tapped);
        countDuplicateTableClick = 1;
    }
}

void DragCard::XuLyClick(Card* cardClick) {
    GameScript* game = GameScript::instance.get();
    if (!cardClick || !game) return;
    game->PlayAudio("pick");
    ResetDragPile();
    collect(groupOf(*cardClick));
    for (Card* card : dragPile()->cards)
        if (card->gameobject) card->gameobject->SetAsLastSibling();
    highlightDragPile();
}

void DragCard::OnDoubleClick() {
    Log::info("Double click");
    if (GameScript* game = GameScript::instance.get(); game && cardScript)
        game->sendToFoundation(*cardScript);
}

DragCard::Group DragCard::groupOf(Card& card) {
    GameScript* game = GameScript::instance.get();
    Pile* pile = card.getPile();
    Group group;
    if (!game || !pile || !pile->contains(&card)) return group;
    if (pile->kind() == Pile::Kind::Waste && &card == pile->getCard()) group = {pile, {&card}};
    if (game->isRedrawAllowed() && pile->kind() == Pile::Kind::Suit) group = {pile, {pile->getCard()}};
    if (pile->kind() == Pile::Kind::Table) {
        if (card.isVisible())
            group = {pile, pile->ListToMove(&card)};
        else if (Card* lowest = pile->getLastCardVisible())
            group = {pile, pile->ListToMove(lowest)};
    }
    return group;
}

void DragCard::collect(const Group& group) {
    PileDrag* drag = dragPile();
    if (!drag || group.cards.empty()) return;
    drag->setSourcePile(group.source);
    drag->AddCards(group.cards);
}

void DragCard::highlightDragPile() {
    CardClickEffect* effect = CardClickEffect::instance.get();
    PileDrag* drag = dragPile();
    if (!effect || !drag) return;
    const auto& cards = drag->cards;
    for (size_t i = 0; i < cards.size(); ++i) effect->ClickCard(*cards[i], i + 1 == cards.size() ? 1 : 0);
}

void DragCard::ResetCardEffect() {
    if (CardClickEffect* effect = CardClickEffect::instance.get())
        effect->CardDown();
    else
        ResetDragPile();
    countDuplicateTableClick = 0;
}

void DragCard::ResetDragPile() {
    if (PileDrag* pile = dragPile()) {
        pile->removeCards();
        pile->setSourcePile(nullptr);
    }
    carrying_ = false;
}

void DragCard::holdCarriedCards() {
    PileDrag* drag = dragPile();
    if (!carrying_ || !drag) return;
    // The layout just started glides back to the pile and put the cards into the pile's drawing order; the
    // drag's release decides where they go.
    for (Card* card : drag->cards) {
        if (!card->gameobject) continue;
        Tween::Kill(*card->gameobject);
        card->gameobject->SetAsLastSibling();
    }
}

// ---- drags

void DragCard::OnBeginDrag(PointerEvent& event) {
    GameScript* game = GameScript::instance.get();
    PileDrag* drag = dragPile();
    const Pile* pile = cardScript ? cardScript->getPile() : nullptr;
    const Group group =
        game && drag && pile && pile->kind() != Pile::Kind::Deck ? groupOf(*cardScript) : Group{};
    if (group.cards.empty()) {
        // A pile frame, a stock card or nothing to carry: no drag, drop or drag end follows, and the
        // selection and the tap counter stay as they were.
        event.pointerDrag = nullptr;
        return;
    }
    ResetCardEffect();
    game->PlayAudio("pick");
    collect(group);
    carrying_ = true;
    for (Card* card : drag->cards) {
        SceneObject* object = card->gameobject.get();
        if (!object) continue;
        // The lifted cards take no hits, so the release finds what lies under them.
        if (auto* image = object->GetComponent<Image>()) image->raycastTarget = false;
        if (auto* shadow = object->GetComponent<DropShadow>()) shadow->enabled = true;
        Tween::Kill(*object);
        object->SetAsLastSibling();
        _dsCardDangDiChuyen.emplace_back(object);
        Log::info("Drag name: " + gameObject().name + " - " + std::to_string(drag->count()));
    }
    highlightDragPile();
}

void DragCard::OnDrag(PointerEvent& event) {
    PileDrag* drag = dragPile();
    if (!drag || drag->count() == 0 || !drag->firstCard()->gameobject) return;
    const Vec2 w = Camera::main().screenToWorld(event.position);
    const Vec3 d = Vec3{w.x, w.y, 0} - drag->firstCard()->gameobject->position();
    for (Card* card : drag->cards) {
        SceneObject* object = card->gameobject.get();
        if (!object) continue;
        Tween::Kill(*object);  // a layout started meanwhile must not pull the card away from the pointer
        object->setPosition(object->position() + d);
        Log::info("OnDrag: " + card->name() + " - delta: " + vecText(d) +
                  " - position: " + vecText(object->position()));
    }
}

void DragCard::OnDrop(PointerEvent&) {
    GameScript* game = GameScript::instance.get();
    PileDrag* drag = dragPile();
    if (!game || !drag) return;
    Pile* pile = nullptr;
    Card* card = nullptr;
    game->getTargetPile(&gameObject(), pile, card);
    if (card) pile = card->getPile();
    if (pile && drag->count() > 0) game->Drop(pile, drag, card);
    ResetCardEffect();
}

void DragCard::OnEndDrag(PointerEvent& event) {
    const SceneObject* hit = event.pointerCurrentRaycast;
    GameScript* game = GameScript::instance.get();
    // Released over nothing, or over the stock or the waste, which take no cards.
    const Pile* hitPile = game ? game->getPile(hit) : nullptr;
    const bool miss =
        hit == nullptr || hit->parent() == nullptr || hit->parent()->name != "Cards" ||
        (hitPile != nullptr && (hitPile->kind() == Pile::Kind::Deck || hitPile->kind() == Pile::Kind::Waste));
    if (miss && game) {
        game->PlayAudio("drop_false");
        game->isUpdateNeccessary = true;
    }
    for (const auto& handle : _dsCardDangDiChuyen) {
        SceneObject* object = handle.get();
        if (!object) continue;
        if (auto* image = object->GetComponent<Image>()) image->raycastTarget = true;
        if (auto* shadow = object->GetComponent<DropShadow>()) shadow->enabled = false;
    }
    _dsCardDangDiChuyen.clear();
    ResetCardEffect();
}

}  // namespace cascade
