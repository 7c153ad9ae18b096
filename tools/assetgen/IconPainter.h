#pragma once
// 128 x 128 white-on-transparent UI icons, drawn with bold strokes so they stay clear at 32 px.
#include <string>
#include <vector>

#include "Canvas.h"

namespace cascade::assetgen {

class IconPainter {
public:
    // The icon names, as their files are named.
    static const std::vector<std::string>& names();
    // An empty canvas for an unknown name.
    static Canvas paint(const std::string& name);
    // A thick arc from start turning by sweep (radians, clockwise on screen when positive) that ends in a
    // head whose base sits on the circle and whose point lies just past the arc, so it follows the curve.
    static Shape circularArrow(Vec2 center, float radius, float start, float sweep, float width);

private:
    static Shape shape(const std::string& name);
};

}  // namespace cascade::assetgen
