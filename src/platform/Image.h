#pragma once
// A sprite drawn into its object's rectangle, tinted by colour. Sliced images keep their border pixels at
// their size (scaled by pixelsPerUnit) and stretch the middle: buttons and panels of any size from one small
// image.
#include <memory>

#include "platform/Graphic.h"

namespace cascade {

class Texture;

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced };

    std::shared_ptr<Texture> sprite;
    Type type = Type::Simple;
    // Sliced: border widths in texture pixels (left, bottom, right, top) and the object units per texture
    // pixel.
    float border[4] = {0, 0, 0, 0};
    float unitsPerPixel = 1;
    bool preserveAspect = false;
    // Simple images only: drawn from a copy of the sprite made at its size on the screen (made again when
    // that changes), for large images that fill the screen. Drawing a copy pixel for pixel costs a software
    // rasteriser a fraction of filtering a large image every frame.
    bool atScreenSize = false;

    void setSliced(float borderPixels, float units) {
        type = Type::Sliced;
        border[0] = border[1] = border[2] = border[3] = borderPixels;
        unitsPerPixel = units;
    }

    void draw(Renderer& renderer, const Affine& world, float alpha) override;
    void hashInto(uint64_t& hash) const override;
};

}  // namespace cascade
