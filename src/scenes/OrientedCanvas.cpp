/*
 * Sets the canvas's reference resolution from the main camera's orientation, and does nothing
 * while its object has no Canvas.
 */
#include "scenes/OrientedCanvas.h"

#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/SceneObject.h"

namespace cascade {

void OrientedCanvas::apply() {
    Canvas* canvas = gameObject().GetComponent<Canvas>();
    if (!canvas) return;
    canvas->referenceResolution = Camera::main().isPortrait() ? Vec2{landscape.y, landscape.x} : landscape;
}

}  // namespace cascade
