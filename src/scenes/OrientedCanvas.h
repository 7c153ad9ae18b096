#pragma once
// Keeps its canvas's layout size in step with the window's aspect: the landscape size in a wide window, the
// portrait size (its sides swapped) in a tall one, so a layout centred on the screen stays large on a phone
// held upright.
#include "platform/Component.h"
#include "platform/Math.h"

namespace cascade {

class OrientedCanvas : public Component {
public:
    Vec2 landscape{1280, 720};

    void Awake() override { apply(); }
    void Update() override { apply(); }
    void apply();
};

}  // namespace cascade
