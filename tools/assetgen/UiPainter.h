#pragma once
// Light UI pieces the game tints: 9-sliced button and panel, round button, a white pixel, and the
// gold, silver and bronze rank medals.
#include "Canvas.h"
#include "FontLibrary.h"

namespace cascade::assetgen {

class UiPainter {
public:
    enum class Medal { Gold, Silver, Bronze };

    explicit UiPainter(const FontLibrary& fonts);

    static Canvas button();          // 192 x 96, 9-slice borders 32
    static Canvas panel();           // 256 x 256, 9-slice borders 48
    static Canvas circle();          // 128 x 128
    static Canvas pixel();           // 4 x 4
    Canvas medal(Medal kind) const;  // 128 x 128

private:
    const FontLibrary& fonts_;
};

}  // namespace cascade::assetgen
