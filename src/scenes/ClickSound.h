#pragma once
// Plays the "click" sound when its object is clicked (switches and menu buttons; the dialogs play their own).
#include "platform/Component.h"

namespace cascade {

class ClickSound : public Component {
public:
    ClickSound() { listensTo(kPointerClick); }
    void OnPointerClick(PointerEvent&) override;
};

}  // namespace cascade
