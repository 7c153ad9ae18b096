#include "game/KeyboardPlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/Card.h"
#include "game/DragCard.h"
#include "game/GameScript.h"
#include "game/Pile.h"
#include "game/PileDrag.h"
#include "game/SuggestManager.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"

namespace cascade {
namespace {

// Indices into GameScript::tablePiles(): the stock, the waste, the seven columns, the four foundations.
constexpr int kPileCount = 13;
bool isColumn(int pile) {
    return pile >= 2 && pile <= 8;
}

float frameX(const Pile& pile) {
    return pile.frame() ? pile.frame()->position().x : 0.f;
}

// The piles of the focused pile's row, left to right as laid out.
std::vector<int> rowOf(const std::vector<Pile*>& piles, int pile) {
    std::vector<int> row;
    for (int i = 0; i < kPileCount; ++i)
        if (isColumn(i) == isColumn(pile)) row.push_back(i);
    std::stable_sort(row.begin(), row.end(),
                     [&](int a, int b) { return frameX(*piles[a]) < frameX(*piles[b]); });
    return row;
}

// The pile of the other row laid out nearest to the pile's x.
int nearestInOtherRow(const std::vector<Pile*>& piles, int pile) {
    int best = -1;
    float bestDistance = 0;
    for (int i = 0; i < kPileCount; ++i) {
        if (isColumn(i) == isColumn(pile)) continue;
        const float distance = std::abs(frameX(*piles[i]) - frameX(*piles[pile]));
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// The index of a column's lowest face-up card, or of its top card when none is face up (-1: empty).
int firstPickable(const Pile& pile) {
    if (const Card* lowest = pile.getLastCardVisible())
        return static_cast<int>(std::find(pile.cards.begin(), pile.cards.end(), lowest) - pile.cards.begin());
    return pile.count() - 1;
}

}  // namespace

void KeyboardPlay::OnDestroy() {
    hideRing();
}

void KeyboardPlay::Update() {
    GameScript* game = GameScript::instance.get();
    if (!game) return;
    if (Input::pointerPressed) visible_ = false;
    const bool playing = GameScript::IsGameState(GameScript::GameState::playing);
    if (GameScript::IsGameState(GameScript::GameState::begin) ||
        GameScript::IsGameState(GameScript::GameState::gamewon))
        visible_ = false;
    // Keys count only in play, with no dialog up, no auto-complete running and no drag carrying cards.
    const bool listening =
        playing && !game->solving && !DragCard::carrying() && !(dialogOpen && dialogOpen());
    if (listening) {
        for (const Input::Letter& letter : Input::letters) {
            if (letter.ctrl) {
                if (letter.letter == 'z') game->Undo();
            } else {
                handleLetter(*game, letter.letter);
            }
        }
        for (const Input::KeyPress& press : Input::keys) handle(*game, press);
    }
    if (visible_ && playing) {
        settle(*game);
        showRing(*game);
    } else {
        hideRing();
    }
}

void KeyboardPlay::handleLetter(GameScript& game, char letter) {
    switch (letter) {
        case 'u':
            game.Undo();
            break;
        case 'd':
            drawOrRecycle(game);
            break;
        case 'h':
            if (auto* hint = gameObject().GetComponent<SuggestManager>()) hint->TurnEffectOn();
            break;
        case 'n':
            if (newGame) newGame();
            break;
        case 'f':
            // The first press only shows where the focus is.
            if (!visible_) {
                visible_ = true;
                break;
            }
            settle(game);
            if (Card* card = focusedCard(game)) {
                DragCard::countDuplicateTableClick = 0;
                game.sendToFoundation(*card);
                card_ = -1;
            }
            break;
        default:
            break;
    }
}

void KeyboardPlay::handle(GameScript& game, Input::KeyPress press) {
    settle(game);
    // The first key only shows where the focus is.
    if (!visible_) {
        visible_ = true;
        return;
    }
    switch (press.key) {
        case Input::Key::left:
            moveInRow(game, -1);
            break;
        case Input::Key::right:
            moveInRow(game, 1);
            break;
        case Input::Key::up:
            moveInColumn(game, -1);
            break;
        case Input::Key::down:
            moveInColumn(game, 1);
            break;
        case Input::Key::tab:
            pile_ = (pile_ + (press.shift ? kPileCount - 1 : 1)) % kPileCount;
            card_ = -1;
            break;
        case Input::Key::enter:
        case Input::Key::space:
            activate(game);
            break;
    }
    settle(game);
}

void KeyboardPlay::moveInRow(GameScript& game, int step) {
    const std::vector<int> row = rowOf(game.tablePiles(), pile_);
    const auto at = static_cast<int>(std::find(row.begin(), row.end(), pile_) - row.begin());
    const int size = static_cast<int>(row.size());
    pile_ = row[static_cast<size_t>((at + step + size) % size)];
    card_ = -1;
}

void KeyboardPlay::moveInColumn(GameScript& game, int step) {
    const std::vector<Pile*> piles = game.tablePiles();
    if (isColumn(pile_) && card_ >= 0) {
        const int first = firstPickable(*piles[pile_]);
        if (step < 0 && card_ > first) {
            --card_;
            return;
        }
        if (step > 0 && card_ < piles[pile_]->count() - 1) {
            ++card_;
            return;
        }
    }
    const bool fromColumn = isColumn(pile_);
    pile_ = nearestInOtherRow(piles, pile_);
    // Coming down into a column lands on its lowest face-up card, coming up (round from the top row) on its
    // top card.
    card_ = !fromColumn && step > 0 ? firstPickable(*piles[pile_]) : -1;
}

void KeyboardPlay::drawOrRecycle(GameScript& game) {
    DragCard::countDuplicateTableClick = 0;
    Pile* stock = game.tablePiles()[0];
    if (stock->count() > 0) {
        game.draw();
        DragCard::ResetCardEffect();
    } else {
        game.recycle();
    }
}

void KeyboardPlay::activate(GameScript& game) {
    Pile* pile = focusedPile(game);
    Card* card = focusedCard(game);
    PileDrag* drag = DragCard::dragPile();
    if (!pile || !drag) return;
    DragCard::countDuplicateTableClick = 0;
    if (pile->kind() == Pile::Kind::Deck) {
        drawOrRecycle(game);
        return;
    }
    // As with a tap, a column's face-down top card is what turns up.
    if (pile->kind() == Pile::Kind::Table && pile->count() > 0 && game.Flip(pile->getCard())) {
        DragCard::ResetCardEffect();
        return;
    }
    if (drag->count() == 0) {
        DragCard::XuLyClick(card);
        return;
    }
    if (card && drag->contains(card)) {
        DragCard::ResetCardEffect();
        return;
    }
    const bool moved = game.Drop(pile, drag, pile->getCard());
    DragCard::ResetCardEffect();
    if (moved)
        card_ = -1;
    else
        DragCard::XuLyClick(card);  // as with a tap, the refused target becomes the selection
}

void KeyboardPlay::settle(GameScript& game) {
    const Pile* pile = focusedPile(game);
    if (!pile) return;
    const int top = pile->count() - 1;
    if (isColumn(pile_) && card_ >= firstPickable(*pile) && card_ <= top) return;
    card_ = top;
}

Pile* KeyboardPlay::focusedPile(GameScript& game) const {
    const std::vector<Pile*> piles = game.tablePiles();
    return pile_ >= 0 && pile_ < static_cast<int>(piles.size()) ? piles[pile_] : nullptr;
}

Card* KeyboardPlay::focusedCard(GameScript& game) const {
    const Pile* pile = focusedPile(game);
    if (!pile || card_ < 0 || card_ >= pile->count()) return nullptr;
    return pile->cards[card_];
}

SceneObject* KeyboardPlay::ringTarget(GameScript& game) const {
    if (const Card* card = focusedCard(game); card && card->gameobject) return card->gameobject.get();
    const Pile* pile = focusedPile(game);
    return pile ? pile->frame() : nullptr;
}

void KeyboardPlay::showRing(GameScript& game) {
    SceneObject* target = ringTarget(game);
    if (ring_ && ringOn_.get() == target) return;
    hideRing();
    if (!target) return;
    SceneObject* ring = Templates::Instantiate("Prefab/FocusRing", target);
    if (!ring) return;
    // The ring covers its object; on a frame drawn smaller than a card (the stock's) it grows back to a
    // card's size.
    if (target->localScale.x > 0 && target->localScale.x < 1)
        ring->localScale = ring->localScale * (1 / target->localScale.x);
    ring_ = ring;
    ringOn_ = target;
}

void KeyboardPlay::hideRing() {
    if (SceneObject* ring = ring_.get()) SceneObject::Destroy(ring);
    ring_ = {};
    ringOn_ = {};
}

std::string KeyboardPlay::focusName() const {
    const SceneObject* on = ringOn_.get();
    return ring_ && on ? on->name : "";
}

}  // namespace cascade
