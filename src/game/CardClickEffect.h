#pragma once
// Highlight borders on the cards of the current selection or drag. Each border is a child of its card, so it
// follows the card wherever the layout moves it; CardDown removes them all and ends the selection.
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"

namespace cascade {

class Card;
class SceneObject;

class CardClickEffect : public Component {
public:
    std::vector<Handle<SceneObject>> Cards;   // the cards that carry a border now
    std::vector<Handle<SceneObject>> boders;  // their borders, in the same order
    static inline Handle<CardClickEffect> instance;
    SceneObject* container = nullptr;  // set by the scene; only checked for presence

    void Awake() override { instance = this; }
    void Start() override;

    // Borders the card's scene object, found by the card's name; vaitro is 1 for the top card of a selected
    // run and 0 for the cards under it.
    void ClickCard(const Card& cardObject, int vaitro);
    void setBoder(SceneObject* card, int vaitro);
    void resetBoderCards();
    // Ends a selection: no borders, an empty drag pile.
    void CardDown();
};

}  // namespace cascade
