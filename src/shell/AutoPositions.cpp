/*
 * Runs two layout passes over the object's grid as it awakes, the second without one element, then
 * leaves the grid disabled.
 */
#include "shell/AutoPositions.h"

#include "platform/GridLayout.h"
#include "platform/SceneObject.h"

namespace cascade {

void AutoPositions::Awake() {
    gridLayout = gameObject().GetComponent<GridLayout>();
    if (!gridLayout) return;
    gridLayout->enabled = true;
    if (Get2) Get2->ignoreLayout = false;
    gridLayout->layoutNow();
    if (Get2) Get2->ignoreLayout = true;
    gridLayout->layoutNow();
    gridLayout->enabled = false;
}

}  // namespace cascade
