#include "scenes/TableLayout.h"

#include <algorithm>

#include "game/GameScript.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/SceneObject.h"

namespace cascade {

namespace {
constexpr float kAspect = 1.4f;     // card height / width
constexpr float kGapRatio = 0.16f;  // gap between columns / card width
// The tallest column: six face-down cards under a face-up king-to-ace run, laid out with compact steps.
constexpr float kLongestColumnSpan = 6 * 0.15f + 12 * 0.26f;
}  // namespace

void TableLayout::Update() {
    if (Camera::main().screenSize == appliedFor_) return;
    apply();
    if (GameScript::instance) GameScript::instance->relayout();
}

void TableLayout::apply() {
    const Camera& camera = Camera::main();
    appliedFor_ = camera.screenSize;
    if (canvas) canvas->fitTo(camera);
    const Rect view = camera.worldRect();
    const float worldPerUnit = canvas ? canvas->scaleFactor() / camera.pixelsPerUnit() : 0;
    const float margin = portrait ? 0.14f : 0.22f;
    const float top = view.y + view.h - topBarUnits * worldPerUnit - margin;
    const float bottom = view.y + bottomBarUnits * worldPerUnit + margin;
    const float rowGap = portrait ? 0.22f : 0.3f;

    // Width: seven columns with gaps. Height: the top row, a gap, and the longest column.
    const float byWidth = (view.w - 2 * margin) / (7 + 6 * kGapRatio);
    const float byHeight = (top - bottom - rowGap - kLongestColumnSpan) / (2 * kAspect);
    const float w = std::max(0.2f, std::min(byWidth, byHeight));
    const float h = w * kAspect;
    const float gap = std::min(w * kGapRatio * 2.2f, (view.w - 2 * margin - 7 * w) / 6);
    const float rowWidth = 7 * w + 6 * gap;
    const float left = view.x + (view.w - rowWidth) / 2 + w / 2;
    const auto columnX = [&](int i) { return left + i * (w + gap); };
    const float topRowY = top - h / 2;
    const float columnsY = top - h - rowGap - h / 2;

    const auto put = [&](SceneObject* anchor, float x, float y) {
        if (!anchor) return;
        anchor->setSize({w, h});
        anchor->setPosition({x, y, 0});
    };
    put(deck, columnX(0), topRowY);
    // The waste's top card lies on slot 0, in front; older cards peek out to its left, showing their corner
    // index, over the free place beside the stock.
    const float fanStep = std::min(w * 0.36f, (w + gap) * 0.5f);
    const float slot0 = columnX(1) + fanStep * static_cast<float>(std::max<size_t>(waste.size(), 1) - 1);
    for (size_t k = 0; k < waste.size(); ++k) put(waste[k], slot0 - static_cast<float>(k) * fanStep, topRowY);
    for (size_t i = 0; i < columns.size(); ++i) put(columns[i], columnX(static_cast<int>(i)), columnsY);
    for (size_t i = 0; i < foundations.size(); ++i)
        put(foundations[i], columnX(static_cast<int>(i) + 3), topRowY);
}

}  // namespace cascade
