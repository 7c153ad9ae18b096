/*
 * Collects outline points as drawing calls are chained, flattening curves at once, so the list
 * holds only straight pieces. Each call continues from the last point, and fill or stroke hands a
 * copy of the list to Shape.
 */
#include "Path.h"

namespace cascade::assetgen {

Path::Path(Vec2 start) : points_{start} {}

Path& Path::lineTo(Vec2 p) {
    points_.push_back(p);
    return *this;
}

Path& Path::quadTo(Vec2 control, Vec2 end) {
    const Vec2 start = points_.back();
    // Starts at 1 because the start point is already stored. The last step has t = 1 exactly, so
    // the curve lands on its end.
    for (int i = 1; i <= kCurveSteps; ++i) {
        const float t = static_cast<float>(i) / kCurveSteps, u = 1.0f - t;
        points_.push_back(start * (u * u) + control * (2.0f * u * t) + end * (t * t));
    }
    return *this;
}

Path& Path::cubicTo(Vec2 c1, Vec2 c2, Vec2 end) {
    const Vec2 start = points_.back();
    for (int i = 1; i <= kCurveSteps; ++i) {
        const float t = static_cast<float>(i) / kCurveSteps, u = 1.0f - t;
        points_.push_back(start * (u * u * u) + c1 * (3.0f * u * u * t) + c2 * (3.0f * u * t * t) +
                          end * (t * t * t));
    }
    return *this;
}

Path& Path::mirrorX(float axis) {
    // The start index is taken before anything is appended, so only the original points are
    // mirrored. A point on the axis mirrors onto itself and is skipped when it was the last one
    // added.
    for (std::size_t i = points_.size(); i-- > 0;) {
        const Vec2 p = points_[i];
        const Vec2 m{2.0f * axis - p.x, p.y};
        if ((m - points_.back()).length() > 1e-4f) points_.push_back(m);
    }
    return *this;
}

Shape Path::fill() const {
    std::vector<Vec2> pts = points_;
    // Shape::polygon joins the last point to the first itself, so a repeated closing point is
    // dropped.
    if (pts.size() > 1 && (pts.front() - pts.back()).length() < 1e-4f) pts.pop_back();
    return Shape::polygon(std::move(pts));
}

Shape Path::stroke(float width) const {
    return Shape::stroke(points_, width);
}

}  // namespace cascade::assetgen
