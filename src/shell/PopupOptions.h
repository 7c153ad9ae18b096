#pragma once
// The options popup: draw mode, sound, win animations and the feedback link. Every change is stored and saved
// at once; the game reads the values afresh at each use, so a change takes effect immediately.
#include "platform/Component.h"

namespace cascade {

class Dropdown;
class Toggle;

class PopupOptions : public Component {
public:
    Dropdown* DrawCards = nullptr;  // entry 0 draw one card, entry 1 draw three
    Toggle* Sound = nullptr;
    Toggle* EndAnimation = nullptr;

    // Draws the popup above its siblings, closes it, and sets the controls from the stored settings.
    void Awake() override;
    // Wires the controls to the change operations below (the scene calls it once it has made them).
    void listen();

    void DropDownCards(int value);
    void ToggleSound(bool b);
    void ToggleEndAnimation(bool b);
    void OpenFeedback();
};

}  // namespace cascade
