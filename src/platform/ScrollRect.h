#pragma once
// A vertical scroll view: its object is the viewport (give it a graphic that takes hits and a RectMask to
// clip), and `content`, a child anchored at the viewport's top, is the longer area that moves inside it.
//
// Dragging moves the content with the pointer; past either end it follows only part of the way (an elastic
// edge) and springs back when let go. A released drag keeps its speed and slows down (inertia); a press
// stops it. The mouse wheel moves the content by whole steps and stops at the ends.
//
// The position is also a number from 0 (the end of the content in sight) to 1 (its beginning in sight),
// which code can read and set.
#include "platform/Component.h"
#include "platform/Math.h"

namespace cascade {

class ScrollRect : public Component {
public:
    ScrollRect() { listensTo(kPointerDown | kBeginDrag | kDrag | kEndDrag | kScroll); }

    SceneObject* content = nullptr;
    bool inertia = true;
    // The share of the speed left after one second of gliding.
    float decelerationRate = 0.135f;
    // Roughly the seconds an overshoot takes to spring back.
    float elasticity = 0.1f;
    // Content units moved by one wheel step.
    float scrollSensitivity = 60;

    // 1 shows the beginning of the content, 0 its end; setting it (clamped to 0..1) also stops the glide.
    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float value);
    // How far the content is moved up from its beginning, in the viewport's units, and the largest such
    // distance (0 when the content fits).
    float offset() const;
    float maxOffset() const;
    float velocity() const { return velocity_; }
    bool dragging() const { return dragging_; }

    void OnPointerDown(PointerEvent& e) override;
    void OnBeginDrag(PointerEvent& e) override;
    void OnDrag(PointerEvent& e) override;
    void OnEndDrag(PointerEvent& e) override;
    void OnScroll(PointerEvent& e) override;
    void Update() override;

private:
    float pointerY(Vec2 screen) const;  // a screen point's height in the viewport's units
    void setOffset(float offset);
    // How far a drag past an end shows: less and less of the overshoot, never more than the viewport.
    float rubber(float overshoot) const;

    bool dragging_ = false;
    float velocity_ = 0;        // units per second, positive moving the content up
    float springVelocity_ = 0;  // of the spring back from an overshoot
    float dragStartPointer_ = 0, dragStartOffset_ = 0;
    float previousOffset_ = 0;
};

}  // namespace cascade
