#pragma once
// Outline builder: lines and Bezier curves flattened into a polygon (filled) or a polyline (stroked).
#include <vector>

#include "Shape.h"
#include "Vec2.h"

namespace cascade::assetgen {

class Path {
public:
    explicit Path(Vec2 start);

    Path& lineTo(Vec2 p);
    Path& quadTo(Vec2 control, Vec2 end);
    Path& cubicTo(Vec2 c1, Vec2 c2, Vec2 end);
    // Appends the current points mirrored about the vertical line x = axis, in reverse order, so a
    // left half drawn from top to bottom becomes a closed symmetric outline.
    Path& mirrorX(float axis);

    Shape fill() const;
    Shape stroke(float width) const;

private:
    static constexpr int kCurveSteps = 18;
    std::vector<Vec2> points_;
};

}  // namespace cascade::assetgen
