#pragma once
// A soft shadow drawn under its object's other graphics (put it before them on the object): a sprite covering
// the object's rectangle grown by a factor and shifted by an offset in the object's units.
#include <memory>

#include "platform/Graphic.h"

namespace cascade {

class Texture;

class DropShadow : public Graphic {
public:
    DropShadow() { raycastTarget = false; }
    std::shared_ptr<Texture> sprite;
    Vec2 grow{1.17f, 1.12f};
    Vec2 offset{0.04f, -0.06f};  // fractions of the object's size

    void draw(Renderer& renderer, const Affine& world, float alpha) override;
    void hashInto(uint64_t& hash) const override;
};

}  // namespace cascade
