#pragma once
// The title art: a fan of four aces beside "Cascade" in gold serif letters, on transparency.
#include "Canvas.h"
#include "FontLibrary.h"

namespace cascade::assetgen {

class LogoPainter {
public:
    explicit LogoPainter(const FontLibrary& fonts);

    Canvas paint() const;  // 1024 x 320
    // The app icon (home screens, the page's manifest): the fan of aces on the table's green, filling the
    // square, with the fan inside the middle circle that masking launchers keep.
    static Canvas icon(int size);

private:
    // The fan as drawn on the title, scaled by k and moved by offset.
    static void paintFan(Canvas& canvas, float k = 1.0f, Vec2 offset = {});

    const FontLibrary& fonts_;
};

}  // namespace cascade::assetgen
