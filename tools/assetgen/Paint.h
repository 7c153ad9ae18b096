#pragma once
// Where a fill takes its colour from: one colour, or a gradient over the image plane.
#include <functional>
#include <memory>
#include <vector>

#include "Color.h"
#include "Vec2.h"

namespace cascade::assetgen {

class Paint {
public:
    struct Stop {
        float at;
        Color color;
    };

    Paint(Color solid);  // NOLINT(google-explicit-constructor): a colour is the most common paint
    explicit Paint(std::function<Color(Vec2)> source);

    static Paint linear(Vec2 from, Vec2 to, std::vector<Stop> stops);
    static Paint radial(Vec2 center, float radius, std::vector<Stop> stops);

    Color at(Vec2 p) const { return source_ ? (*source_)(p) : solid_; }

private:
    Color solid_;
    std::shared_ptr<const std::function<Color(Vec2)>> source_;
};

}  // namespace cascade::assetgen
