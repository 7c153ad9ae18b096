#pragma once
// Something drawn in its object's rectangle: the base of Image and Text. A graphic with raycastTarget is what
// the event system's hit test finds.
#include <cstdint>

#include "platform/Component.h"
#include "platform/Math.h"

namespace cascade {

class Renderer;

class Graphic : public Component {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;

    // Draws with the object's world transform and the alpha inherited from canvas groups.
    virtual void draw(Renderer& renderer, const Affine& world, float alpha) = 0;
    // Folds everything that changes the picture into a hash, so unchanged frames are not drawn again.
    virtual void hashInto(uint64_t& hash) const;
    // A graphic that can name a box (world units) outside which its changes never show, such as the living
    // particles of a particle system, folds those changes in here instead of in hashInto, sets the box (empty
    // when it draws nothing) and answers true. A frame where nothing else changed is redrawn only in the
    // boxes of the frame before and of this one.
    virtual bool hashMotion(uint64_t& /*hash*/, Rect& /*bounds*/) const { return false; }
};

inline void hashCombine(uint64_t& hash, uint64_t value) {
    hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
}
void hashFloat(uint64_t& hash, float value);

}  // namespace cascade
