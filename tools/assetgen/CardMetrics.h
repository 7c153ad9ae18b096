#pragma once
// Sizes shared by everything drawn to card size: faces, back, slots, shadow and highlights.
#include "Rect.h"

namespace cascade::assetgen {

struct CardMetrics {
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 504;
    static constexpr float kCornerRadius = 0.06f * kWidth;
    // Shadow and highlight images add this margin on every side of the card.
    static constexpr int kHaloMargin = 30;
    static constexpr int kSupersample = 3;

    static constexpr Rect card() {
        return {0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)};
    }
    static constexpr Rect cardInHalo() {
        return Rect::fromSize(kHaloMargin, kHaloMargin, static_cast<float>(kWidth),
                              static_cast<float>(kHeight));
    }
};

}  // namespace cascade::assetgen
