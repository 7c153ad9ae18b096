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

  private:
    static Shape shape(const std::string& name);
};

}  // namespace cascade::assetgen
