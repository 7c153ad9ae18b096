/*
 * Draws a plain rectangle when there is no sprite, the whole sprite for a simple image, or up to
 * nine parts for a sliced one. The alpha passed in is multiplied into the tint on each path.
 */
#include "platform/Image.h"

#include <algorithm>
#include <functional>

#include "platform/Renderer.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"

namespace cascade {

void Image::draw(Renderer& renderer, const Affine& world, float alpha) {
    Rect r = gameObject().localRect();
    const Color tint = color.withAlpha(color.a * alpha);
    if (!sprite) {
        renderer.fillRect(r, world, tint);
        return;
    }
    if (renderer.makingUploadsOnly() && renderer.leavesForLater(*sprite)) return;
    const float tw = static_cast<float>(sprite->width()), th = static_cast<float>(sprite->height());
    if (tw <= 0 || th <= 0) return;
    if (type == Type::Simple) {
        if (preserveAspect) {
            // The smaller ratio makes the whole sprite fit, centred in the rectangle: 200 x 100
            // pixels in a 100 x 100 box scale by 0.5 to 100 x 50, with 25 free above and below.
            const float scale = std::min(r.w / tw, r.h / th);
            const float w = tw * scale, h = th * scale;
            r = {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
        }
        if (atScreenSize)
            renderer.drawTextureAtScreenSize(*sprite, r, world, tint);
        else
            renderer.drawTexture(*sprite, r, world, tint);
        return;
    }
    // Nine parts: columns and rows split at the borders (texture y runs down, local y up).
    const float l = border[0], b = border[1], rt = border[2], t = border[3];
    float bl = l * unitsPerPixel, bb = b * unitsPerPixel, br = rt * unitsPerPixel, bt = t * unitsPerPixel;
    // Shrink the borders when the rectangle is smaller than them.
    const float sx = std::min(1.f, r.w / std::max(1e-6f, bl + br)),
                sy = std::min(1.f, r.h / std::max(1e-6f, bb + bt));
    // Both borders of an axis shrink by the same factor: two of 10 units in a width of 10 become 5
    // each, leaving no middle.
    bl *= sx, br *= sx, bb *= sy, bt *= sy;
    const float srcX[4] = {0, l, tw - rt, tw};
    const float srcY[4] = {0, t, th - b, th};  // top to bottom
    const float dstX[4] = {r.x, r.x + bl, r.x + r.w - br, r.x + r.w};
    const float dstY[4] = {r.y + r.h, r.y + r.h - bt, r.y + bb, r.y};  // top to bottom
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const Rect src{srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]};
            // Local y falls from one row to the next, so the lower edge is dstY[row + 1] and the
            // height is the upper edge minus the lower.
            const Rect dst{dstX[col], dstY[row + 1], dstX[col + 1] - dstX[col], dstY[row] - dstY[row + 1]};
            // Zero borders or a middle squeezed away give empty parts, which are skipped.
            if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
            renderer.drawTexturePart(*sprite, src, dst, world, tint);
        }
    }
}

void Image::hashInto(uint64_t& hash) const {
    Graphic::hashInto(hash);
    // The sprite counts by its address, not by its pixels.
    hashCombine(hash, std::hash<const void*>{}(sprite.get()));
    hashCombine(hash, static_cast<uint64_t>(type));
    hashCombine(hash, preserveAspect ? 1 : 0);
    hashCombine(hash, atScreenSize ? 1 : 0);
}

}  // namespace cascade
