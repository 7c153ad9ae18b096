/*
 * Box arithmetic used to track the extent of shapes. A default box is empty, and include and unite
 * treat empty as the neutral start value, so bounds can be gathered from nothing by adding points
 * or boxes one at a time.
 */
#pragma once
// An axis-aligned box; an empty box has x0 > x1.
#include <algorithm>

#include "Vec2.h"

namespace cascade::assetgen {

struct Rect {
    float x0 = 1.0f;
    float y0 = 1.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;

    static constexpr Rect fromSize(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }
    static constexpr Rect around(Vec2 c, Vec2 half) {
        return {c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y};
    }
    // The comparison is strict, so a box around a single point has zero size but is not empty.
    constexpr bool empty() const { return x0 > x1 || y0 > y1; }
    constexpr float width() const { return x1 - x0; }
    constexpr float height() const { return y1 - y0; }
    constexpr Vec2 center() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
    constexpr Vec2 half() const { return {(x1 - x0) * 0.5f, (y1 - y0) * 0.5f}; }
    // An empty box has to stay empty: growing the default by 1 would turn it into a real box from
    // 0 to 1.
    constexpr Rect expanded(float m) const { return empty() ? *this : Rect{x0 - m, y0 - m, x1 + m, y1 + m}; }
    Rect unite(const Rect& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    Rect intersect(const Rect& o) const {
        // Boxes that do not meet give x0 > x1 or y0 > y1, which already reads as empty, so no
        // special case is needed.
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    Rect include(Vec2 p) const {
        if (empty()) return {p.x, p.y, p.x, p.y};
        return {std::min(x0, p.x), std::min(y0, p.y), std::max(x1, p.x), std::max(y1, p.y)};
    }
};

}  // namespace cascade::assetgen
