#pragma once
// The orthographic camera of the scenes: the screen shows 2 * orthoSize world units vertically around center,
// and as much horizontally as the window's aspect allows. Screen pixels have y down, world units y up.
#include "platform/Math.h"

namespace cascade {

class Camera {
public:
    static Camera& main();

    Vec2 screenSize{1280, 720};  // pixels
    float orthoSize = 5;
    Vec2 center{0, 0};

    float pixelsPerUnit() const { return screenSize.y / (2 * orthoSize); }
    Vec2 screenToWorld(Vec2 pixel) const;
    Vec2 worldToScreen(Vec2 world) const;
    Rect worldRect() const;
    bool isPortrait() const { return screenSize.y > screenSize.x; }
};

}  // namespace cascade
