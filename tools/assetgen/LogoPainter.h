#pragma once
// The title art: a fan of four aces beside "Cascade" in gold serif letters, on transparency.
#include "Canvas.h"
#include "FontLibrary.h"

namespace cascade::assetgen {

class LogoPainter {
public:
    explicit LogoPainter(const FontLibrary& fonts);

    Canvas paint() const;  // 1024 x 320

private:
    static void paintFan(Canvas& canvas);

    const FontLibrary& fonts_;
};

}  // namespace cascade::assetgen
