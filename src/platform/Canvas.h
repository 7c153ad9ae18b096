#pragma once
// A user-interface root: each frame it covers the camera's view, with its own units scaled so that a layout
// made for referenceResolution fits the window (the smaller of the width and height ratios). Canvases are
// drawn, and hit, in sortingOrder (higher on top); objects outside canvases count as order 0.
#include "platform/Component.h"
#include "platform/Math.h"

namespace cascade {

class Camera;

class Canvas : public Component {
public:
    Vec2 referenceResolution{1280, 720};
    int sortingOrder = 0;

    float scaleFactor() const { return scaleFactor_; }  // screen pixels per canvas unit
    void fitTo(const Camera& camera);

private:
    float scaleFactor_ = 1;
};

// Multiplies the alpha of everything below its object, and can keep that subtree from receiving pointer hits.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool blocksRaycasts = true;
};

}  // namespace cascade
