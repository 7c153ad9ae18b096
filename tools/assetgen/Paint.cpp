/*
 * Builds gradient paints as functions from a point to a colour. The linear and radial makers each
 * reduce the point to one number t, and gradientAt turns t into a colour between two stops. The
 * function sits behind a shared pointer, so copies of a paint share it.
 */
#include "Paint.h"

#include <algorithm>

namespace cascade::assetgen {
namespace {

Color gradientAt(const std::vector<Paint::Stop>& stops, float t) {
    if (t <= stops.front().at) return stops.front().color;
    // Finds the first stop at or past t, so stops must be ascending and not empty. Two stops at
    // one position make a hard edge: t equal to it takes the first colour, and anything above
    // starts from the second.
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            const float span = stops[i].at - stops[i - 1].at;
            const float u = span > 0.0f ? (t - stops[i - 1].at) / span : 1.0f;
            // Smoothstep between stops hides the kinks a plain linear ramp shows on large areas.
            return stops[i - 1].color.mix(stops[i].color, u * u * (3.0f - 2.0f * u));
        }
    }
    return stops.back().color;
}

}  // namespace

Paint::Paint(Color solid) : solid_(solid) {}

Paint::Paint(std::function<Color(Vec2)> source)
    : source_(std::make_shared<const std::function<Color(Vec2)>>(std::move(source))) {}

Paint Paint::linear(Vec2 from, Vec2 to, std::vector<Stop> stops) {
    const Vec2 axis = to - from;
    // The floor avoids dividing by zero when from equals to; the dot product is then 0, so t is 0
    // everywhere.
    const float len2 = std::max(axis.dot(axis), 1e-6f);
    return Paint([=, s = std::move(stops)](Vec2 p) { return gradientAt(s, (p - from).dot(axis) / len2); });
}

Paint Paint::radial(Vec2 center, float radius, std::vector<Stop> stops) {
    return Paint([=, s = std::move(stops)](Vec2 p) { return gradientAt(s, (p - center).length() / radius); });
}

}  // namespace cascade::assetgen
