/*
 * Places children by counting only those that take part, so inactive and ignored ones leave no
 * gap. Each pass sets their anchors, pivot, size and position afresh, overwriting other changes to
 * these.
 */
#include "platform/GridLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/SceneObject.h"

namespace cascade {

void GridLayout::layoutNow() {
    SceneObject& owner = gameObject();
    const Vec2 size = owner.size();
    int perRow = columns;
    if (perRow <= 0) {
        // The last cell needs no spacing after it, so one spacing is added: width 320, padding 10,
        // cells of 100 and spacing 5 give 315 / 105 = 3 per row.
        const float usable = size.x - paddingLeft + spacing.x;
        perRow = std::max(1, static_cast<int>(std::floor(usable / std::max(1e-3f, cellSize.x + spacing.x))));
    }
    int cell = 0;
    for (const auto& child : owner.children()) {
        if (!child->activeSelf()) continue;
        if (const auto* element = child->GetComponent<LayoutElement>(); element && element->ignoreLayout)
            continue;
        const int row = cell / perRow, column = cell % perRow;
        child->rect.anchorMin = child->rect.anchorMax = {0, 1};
        child->rect.pivot = {0.5f, 0.5f};
        child->setSize(cellSize);
        child->anchoredPosition.x = paddingLeft + column * (cellSize.x + spacing.x) + cellSize.x / 2;
        child->anchoredPosition.y = -(paddingTop + row * (cellSize.y + spacing.y) + cellSize.y / 2);
        ++cell;
    }
}

}  // namespace cascade
