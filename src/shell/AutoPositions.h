#pragma once
// A one-shot helper on an object with a grid layout: lets the grid place every child once, then takes Get2
// out of the layout so the other children close up as if it were absent, and switches the grid off so that
// nothing moves afterwards. Get2 keeps the cell the first pass gave it.
#include "platform/Component.h"

namespace cascade {

class GridLayout;
class LayoutElement;

class AutoPositions : public Component {
public:
    LayoutElement* Get2 = nullptr;
    GridLayout* gridLayout = nullptr;

    void Awake() override;
};

}  // namespace cascade
