/*
 * Fits a canvas's root object to the camera's view, overwriting its layout, rotation, scale, size
 * and position on each call.
 */
#include "platform/Canvas.h"

#include <algorithm>

#include "platform/Camera.h"
#include "platform/SceneObject.h"

namespace cascade {

void Canvas::fitTo(const Camera& camera) {
    SceneObject& root = gameObject();
    // The floor keeps the size divisions below from dividing by zero when the window has no
    // extent.
    scaleFactor_ = std::max(1e-3f, std::min(camera.screenSize.x / referenceResolution.x,
                                            camera.screenSize.y / referenceResolution.y));
    const float worldPerUnit = scaleFactor_ / camera.pixelsPerUnit();
    root.rect = RectLayout{};
    root.rotation = 0;
    root.localScale = {worldPerUnit, worldPerUnit, 1};
    root.setSize({camera.screenSize.x / scaleFactor_, camera.screenSize.y / scaleFactor_});
    root.setPosition({camera.center.x, camera.center.y, 0});
}

}  // namespace cascade
