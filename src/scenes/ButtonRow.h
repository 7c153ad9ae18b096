#pragma once
// Lays its active children out in one centred row, in sibling order, so a row of dialog buttons stays centred
// when some of them are hidden.
#include "platform/Component.h"

namespace cascade {

class ButtonRow : public Component {
public:
    float spacing = 24;

    void Awake() override { layout(); }
    void Update() override { layout(); }
    void layout();
};

}  // namespace cascade
