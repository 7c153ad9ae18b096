#include "platform/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "platform/Camera.h"
#include "platform/EventSystem.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

namespace cascade {

float ScrollRect::offset() const {
    return content ? content->anchoredPosition.y : 0;
}

float ScrollRect::maxOffset() const {
    if (!content) return 0;
    return std::max(0.f, content->size().y - gameObject().size().y);
}

void ScrollRect::setOffset(float value) {
    if (content) content->anchoredPosition.y = value;
}

float ScrollRect::verticalNormalizedPosition() const {
    const float range = maxOffset();
    return range > 0 ? 1 - offset() / range : 1;
}

void ScrollRect::setVerticalNormalizedPosition(float value) {
    setOffset((1 - std::clamp(value, 0.f, 1.f)) * maxOffset());
    velocity_ = springVelocity_ = 0;
}

float ScrollRect::rubber(float overshoot) const {
    const float view = std::max(1.f, gameObject().size().y);
    return (1 - 1 / (std::fabs(overshoot) * 0.55f / view + 1)) * view * (overshoot < 0 ? -1.f : 1.f);
}

float ScrollRect::pointerY(Vec2 screen) const {
    return gameObject().worldMatrix().inverse().apply(Camera::main().screenToWorld(screen)).y;
}

void ScrollRect::OnPointerDown(PointerEvent&) {
    velocity_ = 0;
}

void ScrollRect::OnBeginDrag(PointerEvent& e) {
    dragging_ = true;
    velocity_ = springVelocity_ = 0;
    // From where the press was, so the way to the drag threshold moves the content too.
    dragStartPointer_ = pointerY(e.pressPosition);
    dragStartOffset_ = offset();
    previousOffset_ = offset();
}

void ScrollRect::OnDrag(PointerEvent& e) {
    if (!dragging_) return;
    float wanted = dragStartOffset_ + (pointerY(e.position) - dragStartPointer_);
    const float range = maxOffset();
    if (wanted < 0) wanted = rubber(wanted);
    if (wanted > range) wanted = range + rubber(wanted - range);
    setOffset(wanted);
}

void ScrollRect::OnEndDrag(PointerEvent&) {
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEvent& e) {
    // The wheel turned away from the user shows what lies above.
    setOffset(std::clamp(offset() - e.scrollDelta.y * scrollSensitivity, 0.f, maxOffset()));
    velocity_ = springVelocity_ = 0;
}

void ScrollRect::Update() {
    if (!content) return;
    const float dt = Time::unscaledDeltaTime;
    if (dt <= 0) return;
    const float range = maxOffset();
    float now = offset();
    if (dragging_) {
        // The speed of the last moments of the drag, smoothed over a few frames.
        const float frameVelocity = (now - previousOffset_) / dt;
        velocity_ += (frameVelocity - velocity_) * std::min(1.f, dt * 10);
        previousOffset_ = now;
        return;
    }
    const float bound = std::clamp(now, 0.f, range);
    if (now != bound) {
        // A critically damped spring towards the end that was passed (smoothing time `elasticity`).
        const float omega = 2 / std::max(0.01f, elasticity);
        const float x = omega * dt;
        const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
        const float change = now - bound;
        const float temp = (springVelocity_ + omega * change) * dt;
        springVelocity_ = (springVelocity_ - omega * temp) * decay;
        now = bound + (change + temp) * decay;
        if (std::fabs(now - bound) < 0.5f) {
            now = bound;
            springVelocity_ = 0;
        }
        velocity_ = 0;
        setOffset(now);
        previousOffset_ = now;
        return;
    }
    if (inertia && velocity_ != 0) {
        velocity_ *= std::pow(decelerationRate, dt);
        if (std::fabs(velocity_) < 1) velocity_ = 0;
        now += velocity_ * dt;
        // Gliding past an end is caught by the spring on the next frames.
        setOffset(now);
    } else {
        velocity_ = 0;
    }
    previousOffset_ = now;
}

}  // namespace cascade
