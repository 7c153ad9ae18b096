/*
 * Measures the active children first, then places them from left to right, so hidden ones leave no
 * gap.
 */
#include "scenes/ButtonRow.h"

#include "platform/SceneObject.h"

namespace cascade {

void ButtonRow::layout() {
    float total = 0;
    int shown = 0;
    for (const auto& child : gameObject().children()) {
        if (!child->activeSelf()) continue;
        total += child->size().x;
        ++shown;
    }
    if (shown == 0) return;
    total += spacing * static_cast<float>(shown - 1);
    // Two buttons 210 wide with spacing 24 total 444: x starts at -222 and the centres land at
    // -117 and 117.
    float x = -total / 2;
    for (const auto& child : gameObject().children()) {
        if (!child->activeSelf()) continue;
        const float w = child->size().x;
        child->rect.anchorMin = child->rect.anchorMax = {0.5f, 0.5f};
        child->rect.pivot = {0.5f, 0.5f};
        child->anchoredPosition.x = x + w / 2;
        child->anchoredPosition.y = 0;
        x += w + spacing;
    }
}

}  // namespace cascade
