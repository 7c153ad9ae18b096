#pragma once
// Places the play scene's anchors (stock, waste slots, columns, foundations) in world units for the window's
// aspect: cards as large as fit, every card of the longest possible column on screen, clear of the bars of
// the interface. Runs again whenever the window size changes and moves the table with it.
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace cascade {

class SceneObject;
class Canvas;

class TableLayout : public Component {
public:
    bool portrait = false;
    Canvas* canvas = nullptr;  // the interface canvas, whose bars the table keeps clear of
    float topBarUnits = 0;     // height of the top bar in canvas units
    float bottomBarUnits = 0;  // height of the bottom bar in canvas units
    SceneObject* deck = nullptr;
    std::vector<SceneObject*> waste, columns, foundations;

    void Awake() override { apply(); }
    void Update() override;
    // Computes and sets every anchor's position and size.
    void apply();

private:
    Vec2 appliedFor_{0, 0};
};

}  // namespace cascade
