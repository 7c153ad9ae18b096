#pragma once
// On the table background: a tap there drops the current selection (the tap counter keeps its value).
#include "platform/Component.h"
#include "platform/Object.h"

namespace cascade {

class CardClickEffect;

class BackGroundScript : public Component {
public:
    BackGroundScript() { listensTo(kPointerClick); }

    Handle<CardClickEffect> cardClickEffect;

    void Start() override;
    void OnPointerClick(PointerEvent& event) override;
};

}  // namespace cascade
