/*
 * Draws a tinted sprite scaled and shifted relative to its object's local rectangle.
 */
#include "platform/DropShadow.h"

#include "platform/Renderer.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"

namespace cascade {

void DropShadow::draw(Renderer& renderer, const Affine& world, float alpha) {
    if (!sprite) return;
    const Rect r = gameObject().localRect();
    const float w = r.w * grow.x, h = r.h * grow.y;
    // Growth is centred and the offset is a fraction of the rectangle's size: width 100, grow 1.2,
    // offset 0.05 give x = r.x - 10 + 5, width 120.
    const Rect shadow{r.x + (r.w - w) / 2 + offset.x * r.w, r.y + (r.h - h) / 2 + offset.y * r.h, w, h};
    renderer.drawTexture(*sprite, shadow, world, color.withAlpha(color.a * alpha));
}

void DropShadow::hashInto(uint64_t& hash) const {
    Graphic::hashInto(hash);
    hashFloat(hash, offset.x);
    hashFloat(hash, offset.y);
}

}  // namespace cascade
