#pragma once
// The base of every behaviour attached to a scene object: creation (Awake), Start before its first frame,
// Update each frame, OnDestroy when its object goes, and the pointer handlers the event system calls.
#include <cstdint>

#include "platform/Object.h"
#include "platform/Routine.h"

namespace cascade {

class SceneObject;
struct PointerEvent;

enum PointerEventMask : uint8_t {
    kPointerDown = 1 << 0,
    kPointerUp = 1 << 1,
    kPointerClick = 1 << 2,
    kBeginDrag = 1 << 3,
    kDrag = 1 << 4,
    kEndDrag = 1 << 5,
    kDrop = 1 << 6,
    kScroll = 1 << 7,  // the mouse wheel over the object
};

class Component : public Object {
public:
    ~Component() override = default;

    SceneObject& gameObject() const { return *owner_; }
    bool enabled = true;
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDestroy() {}

    // Pointer handlers; the event system delivers an event to the nearest object (the hit one or an ancestor)
    // that has an enabled component listening for it (see listensTo).
    virtual void OnPointerDown(PointerEvent&) {}
    virtual void OnPointerUp(PointerEvent&) {}
    virtual void OnPointerClick(PointerEvent&) {}
    virtual void OnBeginDrag(PointerEvent&) {}
    virtual void OnDrag(PointerEvent&) {}
    virtual void OnEndDrag(PointerEvent&) {}
    virtual void OnDrop(PointerEvent&) {}
    virtual void OnScroll(PointerEvent&) {}
    uint8_t pointerEvents() const { return pointerEvents_; }

    // Runs a routine owned by this component: it stops when the component dies or StopAllCoroutines is
    // called.
    void StartCoroutine(Routine routine) { RoutineRunner::start(*this, std::move(routine)); }
    void StopAllCoroutines() { RoutineRunner::stopAll(*this); }

protected:
    void listensTo(uint8_t mask) { pointerEvents_ |= mask; }

private:
    friend class SceneObject;
    friend class Engine;
    SceneObject* owner_ = nullptr;
    uint8_t pointerEvents_ = 0;
    bool started_ = false;
};

}  // namespace cascade
