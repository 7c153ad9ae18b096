#pragma once
// Clips its object's subtree to the object's rectangle: nothing of the subtree is drawn outside it, and
// nothing of it takes a hit outside it. The object's own graphics are clipped too.
#include "platform/Component.h"

namespace cascade {

class RectMask : public Component {};

}  // namespace cascade
