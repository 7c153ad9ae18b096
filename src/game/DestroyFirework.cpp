/*
 * Schedules its object's removal in Start, so timeLife must be set before then.
 */
#include "game/DestroyFirework.h"

#include "platform/SceneObject.h"

namespace cascade {

void DestroyFirework::Start() {
    SceneObject::Destroy(&gameObject(), timeLife);
}

}  // namespace cascade
