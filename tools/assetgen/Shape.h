#pragma once
// A 2D region described by its signed distance (negative inside, in pixels) plus a box holding the inside.
// Shapes are immutable values that share their parts, so composing them is cheap.
#include <functional>
#include <memory>
#include <vector>

#include "Rect.h"
#include "Vec2.h"

namespace cascade::assetgen {

class DistanceField;

class Shape {
public:
    using Sdf = std::function<float(Vec2)>;

    Shape(Sdf sdf, Rect bounds);

    float distance(Vec2 p) const { return (*sdf_)(p); }
    const Rect& bounds() const { return bounds_; }

    static Shape circle(Vec2 center, float radius);
    static Shape ellipse(Vec2 center, Vec2 radii);
    static Shape box(const Rect& rect, float cornerRadius = 0.0f);
    static Shape capsule(Vec2 a, Vec2 b, float radius);
    static Shape polygon(std::vector<Vec2> points);
    // A thick polyline with round joins and caps.
    static Shape stroke(std::vector<Vec2> points, float width);
    // A thick circular arc from startAngle turning by sweep (radians, clockwise on screen), round caps.
    static Shape arc(Vec2 center, float radius, float startAngle, float sweep, float width);
    static Shape star(Vec2 center, int points, float outerRadius, float innerRadius, float rotation);
    // The shape read from a sampled field; bounds is the box of its inside.
    static Shape fromField(std::shared_ptr<const DistanceField> field, Rect bounds);

    // Union of many parts as a balanced tree, so far parts are skipped by their boxes.
    static Shape unite(const std::vector<Shape>& parts);
    // The part (drawn around the origin) repeated at origin + k * period across area; only the cell
    // holding a point is evaluated, so the part must stay inside its own cell.
    static Shape tiled(const Shape& part, Vec2 origin, Vec2 period, const Rect& area);

    Shape operator|(const Shape& o) const;  // union
    Shape operator&(const Shape& o) const;  // intersection
    Shape operator-(const Shape& o) const;  // this without o
    Shape smoothUnion(const Shape& o, float radius) const;
    Shape grown(float amount) const;   // outward offset (negative shrinks)
    Shape outline(float width) const;  // band of the given width centred on the edge
    Shape translated(Vec2 offset) const;
    Shape rotated(float radians, Vec2 pivot = {}) const;
    Shape scaled(float factor, Vec2 pivot = {}) const;
    // Non-uniform or mirroring scale; distances stay exact for mirrors and close for mild squeezes.
    Shape scaled(Vec2 factors, Vec2 pivot = {}) const;
    // Samples the shape once into a grid so later lookups cost the same whatever its complexity.
    Shape cached(float cellSize, float margin) const;

private:
    std::shared_ptr<const Sdf> sdf_;
    Rect bounds_;
};

}  // namespace cascade::assetgen
