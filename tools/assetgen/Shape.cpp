/*
 * Builds regions as signed distance functions paired with a box. Primitives capture their
 * parameters in a lambda, while operators and transforms capture the shared functions of their
 * operands, so a composed shape is a tree of calls walked for each point asked about. The box
 * travels alongside, and the union uses it to skip far parts, so a new operation has to return a
 * box that still holds the whole inside. Caching replaces the tree with lookups in a
 * DistanceField.
 */
#include "Shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "DistanceField.h"

namespace cascade::assetgen {
namespace {

// Projects p onto the line and clamps the fraction h, so past either end the distance is to that
// end. For a (0,0), b (10,0) and p (13,4), h goes from 1.3 to 1 and the result is 5. A segment of
// zero length uses h = 0, the distance to a.
float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 pa = p - a, ba = b - a;
    const float len2 = ba.dot(ba);
    const float h = len2 > 0.0f ? std::clamp(pa.dot(ba) / len2, 0.0f, 1.0f) : 0.0f;
    return (pa - ba * h).length();
}

Rect pointsBounds(const std::vector<Vec2>& points) {
    Rect r;
    for (Vec2 p : points) r = r.include(p);
    return r;
}

// Distance from p to the box: never more than the distance to anything inside it.
float boxDistance(const Rect& b, Vec2 p) {
    // An empty box counts as very far away, so a union does not evaluate a part that has one
    // unless nothing nearer is found.
    if (b.empty()) return 1e6f;
    const float dx = std::max({b.x0 - p.x, 0.0f, p.x - b.x1});
    const float dy = std::max({b.y0 - p.y, 0.0f, p.y - b.y1});
    return std::sqrt(dx * dx + dy * dy);
}

// Boxes the four mapped corners again. This keeps x0 <= x1 even when the map mirrors, but after a
// rotation the box can be larger than the shape needs.
Rect transformedBounds(const Rect& b, const std::function<Vec2(Vec2)>& map) {
    if (b.empty()) return b;
    Rect r;
    for (Vec2 c : {Vec2{b.x0, b.y0}, Vec2{b.x1, b.y0}, Vec2{b.x0, b.y1}, Vec2{b.x1, b.y1}})
        r = r.include(map(c));
    return r;
}

}  // namespace

Shape::Shape(Sdf sdf, Rect bounds) : sdf_(std::make_shared<const Sdf>(std::move(sdf))), bounds_(bounds) {}

Shape Shape::circle(Vec2 center, float radius) {
    return Shape([=](Vec2 p) { return (p - center).length() - radius; },
                 Rect::around(center, {radius, radius}));
}

Shape Shape::ellipse(Vec2 center, Vec2 radii) {
    // Gradient-corrected estimate: exact on the edge, which is all anti-aliasing and short glows need.
    return Shape(
        [=](Vec2 p) {
            const Vec2 q = p - center;
            // k0 is 1 on the edge and less inside; dividing by k1 turns it into a length. With
            // radii 20 and 10, a point 40 to the right has k0 = 2 and k1 = 0.1, giving 20.
            const float k0 = (q / radii).length();
            const float k1 = (q / (radii * radii)).length();
            // At the centre both terms vanish, so the depth to the nearest edge is returned
            // instead of 0/0.
            if (k1 <= 1e-6f) return -std::min(radii.x, radii.y);
            return k0 * (k0 - 1.0f) / k1;
        },
        Rect::around(center, radii));
}

Shape Shape::box(const Rect& rect, float cornerRadius) {
    const Vec2 c = rect.center(), h = rect.half();
    // The radius cannot exceed half the shorter side: a 20 by 10 box asked for 8 gets 5 and
    // becomes a pill.
    const float r = std::min({cornerRadius, h.x, h.y});
    return Shape(
        [=](Vec2 p) {
            // The absolute values fold all four corners into one, and q is measured from the box
            // shrunk by r. With half size 10 by 5 and r = 2, an offset of (11,7) gives q (3,4),
            // length 5, and distance 3. Inside, the larger negative component gives the depth to
            // the nearest side.
            const Vec2 q{std::abs(p.x - c.x) - h.x + r, std::abs(p.y - c.y) - h.y + r};
            const Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
            return outside.length() + std::min(std::max(q.x, q.y), 0.0f) - r;
        },
        rect);
}

Shape Shape::capsule(Vec2 a, Vec2 b, float radius) {
    return Shape([=](Vec2 p) { return segmentDistance(p, a, b) - radius; },
                 Rect{}.include(a).include(b).expanded(radius));
}

// Keeps the smallest squared distance to any edge and takes one root at the end; the sign is
// tracked separately. At least one point is required, since v[0] is read first.
Shape Shape::polygon(std::vector<Vec2> points) {
    const Rect bounds = pointsBounds(points);
    return Shape(
        [v = std::move(points)](Vec2 p) {
            const std::size_t n = v.size();
            float d = (p - v[0]).dot(p - v[0]);
            float s = 1.0f;
            // j trails i and starts at the last point, so the closing edge is covered without
            // repeating the first point.
            for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
                const Vec2 e = v[j] - v[i], w = p - v[i];
                const float len2 = e.dot(e);
                const Vec2 b = w - e * (len2 > 0.0f ? std::clamp(w.dot(e) / len2, 0.0f, 1.0f) : 0.0f);
                d = std::min(d, b.dot(b));
                // Tests whether this edge crosses the horizontal line through p on one chosen
                // side; each crossing flips the sign, so an odd count means inside. Using >= at
                // one end and < at the other makes a vertex level with p count once, not twice.
                // Areas that the outline wraps twice come out as outside.
                const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
                if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
            }
            return s * std::sqrt(d);
        },
        bounds);
}

Shape Shape::stroke(std::vector<Vec2> points, float width) {
    const Rect bounds = pointsBounds(points).expanded(width * 0.5f);
    return Shape(
        [v = std::move(points), r = width * 0.5f](Vec2 p) {
            // Needs at least one point; with exactly one the loop does not run and the stroke is a
            // disc.
            float d = (p - v[0]).length();
            for (std::size_t i = 1; i < v.size(); ++i) d = std::min(d, segmentDistance(p, v[i - 1], v[i]));
            return d - r;
        },
        bounds);
}

Shape Shape::arc(Vec2 center, float radius, float startAngle, float sweep, float width) {
    // A backwards sweep is turned into the same arc started from its other end: start 90 degrees,
    // sweep -30 becomes start 60, sweep 30. The test below relies on a sweep that is not negative.
    if (sweep < 0.0f) {
        startAngle += sweep;
        sweep = -sweep;
    }
    const Vec2 a = center + Vec2::polar(radius, startAngle);
    const Vec2 b = center + Vec2::polar(radius, startAngle + sweep);
    const float r = width * 0.5f;
    constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
    return Shape(
        [=](Vec2 p) {
            const Vec2 q = p - center;
            float t = std::atan2(q.y, q.x) - startAngle;
            // Wraps the angle past the start into one turn from 0. With a start of 270 degrees, a
            // point at angle 0 gives -270, which becomes 90. Beyond the sweep, the nearer end
            // point decides, which makes the round caps.
            t -= kTau * std::floor(t / kTau);
            if (t <= sweep) return std::abs(q.length() - radius) - r;
            return std::min((p - a).length(), (p - b).length()) - r;
        },
        Rect::around(center, {radius + r, radius + r}));
}

Shape Shape::star(Vec2 center, int points, float outerRadius, float innerRadius, float rotation) {
    std::vector<Vec2> v;
    // Tips and notches alternate, so five points give ten vertices 36 degrees apart. Even indices
    // are tips, and the first points up when rotation is 0.
    const float step = std::numbers::pi_v<float> / static_cast<float>(points);
    for (int i = 0; i < points * 2; ++i) {
        const float radius = i % 2 == 0 ? outerRadius : innerRadius;
        v.push_back(center + Vec2::polar(radius, rotation - std::numbers::pi_v<float> * 0.5f +
                                                     step * static_cast<float>(i)));
    }
    return polygon(std::move(v));
}

Shape Shape::fromField(std::shared_ptr<const DistanceField> field, Rect bounds) {
    return Shape([f = std::move(field)](Vec2 p) { return f->sample(p); }, bounds);
}

Shape Shape::unite(const std::vector<Shape>& parts) {
    // Being far from everywhere with an empty box makes this the neutral element for a union.
    if (parts.empty()) return Shape([](Vec2) { return 1e6f; }, Rect{});
    if (parts.size() == 1) return parts.front();
    const auto mid = parts.begin() + static_cast<std::ptrdiff_t>(parts.size() / 2);
    return unite(std::vector<Shape>(parts.begin(), mid)) | unite(std::vector<Shape>(mid, parts.end()));
}

Shape Shape::tiled(const Shape& part, Vec2 origin, Vec2 period, const Rect& area) {
    return Shape(
        [a = part.sdf_, origin, period](Vec2 p) {
            const Vec2 q = p - origin;
            // Rounding picks the nearest repeat: with period 10, an offset of 27 belongs to cell 3
            // and is evaluated at -3. The area only sets the box; the pattern itself goes on
            // beyond it.
            const Vec2 cell{std::round(q.x / period.x), std::round(q.y / period.y)};
            return (*a)(q - cell * period);
        },
        area);
}

Shape Shape::operator|(const Shape& o) const {
    // A part whose box is farther than the nearer part cannot be the minimum, so it is not evaluated.
    return Shape(
        [a = sdf_, b = o.sdf_, ba = bounds_, bb = o.bounds_](Vec2 p) {
            // The part with the nearer box goes first because its distance is likely to rule out
            // the other. If it is 12 away and the other box is 50 away, the second function is not
            // called.
            if (boxDistance(ba, p) > boxDistance(bb, p)) {
                const float db = (*b)(p);
                return boxDistance(ba, p) >= db ? db : std::min(db, (*a)(p));
            }
            const float da = (*a)(p);
            return boxDistance(bb, p) >= da ? da : std::min(da, (*b)(p));
        },
        bounds_.unite(o.bounds_));
}

Shape Shape::operator&(const Shape& o) const {
    return Shape([a = sdf_, b = o.sdf_](Vec2 p) { return std::max((*a)(p), (*b)(p)); },
                 bounds_.intersect(o.bounds_));
}

Shape Shape::operator-(const Shape& o) const {
    // Negating o swaps its inside and outside, so the maximum keeps only what lies outside it.
    // Removing material cannot enlarge the region, so the box stays.
    return Shape([a = sdf_, b = o.sdf_](Vec2 p) { return std::max((*a)(p), -(*b)(p)); }, bounds_);
}

Shape Shape::smoothUnion(const Shape& o, float radius) const {
    return Shape(
        [a = sdf_, b = o.sdf_, k = radius](Vec2 p) {
            const float da = (*a)(p), db = (*b)(p);
            // h is 1 where both distances are equal and 0 once they differ by k, so the blend acts
            // only near the joint. With k = 8 and both at 5, the result is 5 - 2 = 3. The dip is
            // at most k/4, which is why the box grows by that much. The radius must be above 0.
            const float h = std::max(k - std::abs(da - db), 0.0f) / k;
            return std::min(da, db) - h * h * k * 0.25f;
        },
        bounds_.unite(o.bounds_).expanded(radius * 0.25f));
}

Shape Shape::grown(float amount) const {
    return Shape([a = sdf_, amount](Vec2 p) { return (*a)(p)-amount; }, bounds_.expanded(amount));
}

Shape Shape::outline(float width) const {
    // Folding the inside outwards makes the old edge the deepest line: width 4 keeps points within
    // 2 of it on both sides.
    return Shape([a = sdf_, r = width * 0.5f](Vec2 p) { return std::abs((*a)(p)) - r; },
                 bounds_.expanded(width * 0.5f));
}

Shape Shape::translated(Vec2 offset) const {
    const Rect b = bounds_.empty() ? bounds_
                                   : Rect{bounds_.x0 + offset.x, bounds_.y0 + offset.y, bounds_.x1 + offset.x,
                                          bounds_.y1 + offset.y};
    return Shape([a = sdf_, offset](Vec2 p) { return (*a)(p - offset); }, b);
}

Shape Shape::rotated(float radians, Vec2 pivot) const {
    const Rect b = transformedBounds(bounds_, [&](Vec2 q) { return pivot + (q - pivot).rotated(radians); });
    // The box is mapped forwards but the query point is mapped backwards, into the space of the
    // original shape. The other transforms work the same way.
    return Shape([a = sdf_, radians, pivot](Vec2 p) { return (*a)(pivot + (p - pivot).rotated(-radians)); },
                 b);
}

Shape Shape::scaled(float factor, Vec2 pivot) const {
    const Rect b = transformedBounds(bounds_, [&](Vec2 q) { return pivot + (q - pivot) * factor; });
    // The inner distance is in unscaled units, so it is multiplied back: 0.1 at factor 84 becomes
    // 8.4. The factor must be positive, as a negative one would swap inside and outside.
    return Shape([a = sdf_, factor, pivot](Vec2 p) { return (*a)(pivot + (p - pivot) / factor) * factor; },
                 b);
}

Shape Shape::scaled(Vec2 factors, Vec2 pivot) const {
    const Rect b = transformedBounds(bounds_, [&](Vec2 q) { return pivot + (q - pivot) * factors; });
    // The smaller factor keeps the result from overstating the distance when the axes differ;
    // factors 2 and 0.5 use 0.5. The absolute value keeps the sign right for mirrors.
    const float k = std::min(std::abs(factors.x), std::abs(factors.y));
    return Shape([a = sdf_, factors, pivot, k](Vec2 p) { return (*a)(pivot + (p - pivot) / factors) * k; },
                 b);
}

Shape Shape::cached(float cellSize, float margin) const {
    // The grid reaches past the box by the margin so that distances just outside are sampled too,
    // as glows need. The returned shape keeps the original box, because the margin holds none of
    // its inside.
    const Rect area = bounds_.expanded(margin);
    auto field = std::make_shared<DistanceField>(area, cellSize);
    field->fill([this](Vec2 p) { return distance(p); });
    return fromField(std::move(field), bounds_);
}

}  // namespace cascade::assetgen
