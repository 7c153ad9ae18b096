#pragma once
// Lays the active children of its object out in a grid of equal cells, row by row from the top-left corner
// (cells of cellSize, spacing between them, padding inside the object's rectangle). It lays out every frame
// while enabled; layoutNow() does it at once. Children with a LayoutElement marked ignoreLayout are left
// alone.
#include "platform/Component.h"
#include "platform/Math.h"

namespace cascade {

class LayoutElement : public Component {
public:
    bool ignoreLayout = false;
};

class GridLayout : public Component {
public:
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    float paddingLeft = 0, paddingTop = 0;
    int columns = 0;  // 0: as many as fit the width

    void layoutNow();
    void Update() override { layoutNow(); }
};

}  // namespace cascade
