/*
 * Converts between screen pixels and world units around the camera's centre, using one scale for
 * both axes.
 */
#include "platform/Camera.h"

namespace cascade {

Camera& Camera::main() {
    static Camera camera;
    return camera;
}

Vec2 Camera::screenToWorld(Vec2 pixel) const {
    const float ppu = pixelsPerUnit();
    // With the defaults ppu is 720 / 10 = 72, so pixel (640, 0) becomes world (0, 5).
    return {center.x + (pixel.x - screenSize.x / 2) / ppu, center.y - (pixel.y - screenSize.y / 2) / ppu};
}

Vec2 Camera::worldToScreen(Vec2 world) const {
    const float ppu = pixelsPerUnit();
    return {screenSize.x / 2 + (world.x - center.x) * ppu, screenSize.y / 2 - (world.y - center.y) * ppu};
}

Rect Camera::worldRect() const {
    const float h = 2 * orthoSize, w = h * screenSize.x / screenSize.y;
    return {center.x - w / 2, center.y - h / 2, w, h};
}

}  // namespace cascade
