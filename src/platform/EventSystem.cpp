/*
 * Turns presses, moves, releases and wheel steps into callbacks on scene components. A gesture
 * lives in pointers_ under its pointer id from pointerDown to pointerUp or reset, and moves or
 * releases with an unknown id are ignored. Each step first calls refresh to bring the event up to
 * date, then picks a target, through handlerObject or from the remembered press and drag, and
 * hands it to deliver. Those two are kept as handles because a callback may destroy the objects
 * between or during steps.
 */
#include "platform/EventSystem.h"

#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Graphic.h"
#include "platform/RectMask.h"
#include "platform/Renderer.h"
#include "platform/SceneObject.h"

namespace cascade {
namespace {

// Collects in drawing order, parent before children, so the last hit is the front-most. A group
// that does not block raycasts, or a mask the point lies outside, removes its whole subtree.
// Without a mask, a child can be hit outside its parent's rectangle.
void collectHits(SceneObject& object, Vec2 world, std::vector<SceneObject*>& hits) {
    if (!object.activeSelf()) return;
    if (const auto* group = object.GetComponent<CanvasGroup>(); group && !group->blocksRaycasts) return;
    if (const auto* mask = object.GetComponent<RectMask>();
        mask && mask->enabled && !object.containsWorldPoint(world))
        return;
    for (const auto& c : object.components()) {
        const auto* graphic = dynamic_cast<const Graphic*>(c.get());
        if (graphic && graphic->enabled && graphic->raycastTarget && object.containsWorldPoint(world)) {
            hits.push_back(&object);
            // One matching graphic is enough; going on could list the object twice.
            break;
        }
    }
    for (const auto& ch : object.children()) collectHits(*ch, world, hits);
}

void deliver(SceneObject* target, uint8_t kind, PointerEvent& event) {
    if (!target) return;
    // Copy the list first: a handler may add components.
    std::vector<Handle<Component>> listeners;
    for (const auto& c : target->components())
        if (c->enabled && (c->pointerEvents() & kind)) listeners.emplace_back(c.get());
    // An earlier handler may have destroyed a later component, hence the test of each handle.
    for (const auto& handle : listeners) {
        Component* c = handle.get();
        if (!c) continue;
        // kind must be a single bit here. A combination such as kBeginDrag | kDrag works for the
        // search in handlerObject but would match no case.
        switch (kind) {
            case kPointerDown:
                c->OnPointerDown(event);
                break;
            case kPointerUp:
                c->OnPointerUp(event);
                break;
            case kPointerClick:
                c->OnPointerClick(event);
                break;
            case kBeginDrag:
                c->OnBeginDrag(event);
                break;
            case kDrag:
                c->OnDrag(event);
                break;
            case kEndDrag:
                c->OnEndDrag(event);
                break;
            case kDrop:
                c->OnDrop(event);
                break;
            case kScroll:
                c->OnScroll(event);
                break;
            default:
                break;
        }
    }
}

}  // namespace

EventSystem& EventSystem::current() {
    static EventSystem system;
    return system;
}

std::vector<SceneObject*> EventSystem::raycastAll(Vec2 screen) const {
    const Vec2 world = Camera::main().screenToWorld(screen);
    std::vector<SceneObject*> hits;
    for (SceneObject* root : drawRoots()) collectHits(*root, world, hits);
    // Reversed, because hits were gathered back to front.
    return {hits.rbegin(), hits.rend()};
}

SceneObject* EventSystem::raycast(Vec2 screen) const {
    const auto hits = raycastAll(screen);
    return hits.empty() ? nullptr : hits.front();
}

SceneObject* EventSystem::handlerObject(SceneObject* start, uint8_t kind) {
    for (SceneObject* o = start; o; o = o->parent())
        for (const auto& c : o->components())
            if (c->enabled && (c->pointerEvents() & kind)) return o;
    return nullptr;
}

void EventSystem::refresh(PointerState& state, int pointerId, Vec2 screen) {
    PointerEvent& e = state.event;
    e.pointerId = pointerId;
    // Must come before the position is overwritten, as it is the distance from the previous one.
    e.delta = screen - e.position;
    e.position = screen;
    const Vec2 world = Camera::main().screenToWorld(screen);
    e.worldPosition = {world.x, world.y, 0};
    e.pointerCurrentRaycast = raycast(screen);
    // Taken from the handles again on each event, so the event does not carry a pointer to an
    // object destroyed since the last one.
    e.pointerPress = state.press.get();
    e.pointerDrag = state.drag.get();
}

void EventSystem::pointerDown(int pointerId, Vec2 screen) {
    Input::pointerPressed = true;
    PointerState& state = pointers_[pointerId];
    // A second press with the same id drops the earlier gesture without sending it a release.
    state = {};
    state.event.position = screen;
    refresh(state, pointerId, screen);
    PointerEvent& e = state.event;
    e.pressPosition = screen;
    e.delta = {};
    SceneObject* hit = e.pointerCurrentRaycast;
    SceneObject* pressed = handlerObject(hit, kPointerDown);
    if (!pressed) pressed = handlerObject(hit, kPointerClick);
    state.press = pressed;
    // Found separately from the press target, so the two can differ: a button inside a draggable
    // list takes the press while the list takes the drag.
    state.drag = handlerObject(hit, kBeginDrag | kDrag);
    e.pointerPress = pressed;
    e.pointerDrag = state.drag.get();
    e.eligibleForClick = true;
    e.dragging = false;
    // Searched again without the click fallback: an object chosen only for its click handler is
    // remembered as pressed but gets no OnPointerDown.
    deliver(handlerObject(hit, kPointerDown), kPointerDown, e);
}

void EventSystem::pointerMove(int pointerId, Vec2 screen) {
    auto it = pointers_.find(pointerId);
    if (it == pointers_.end()) return;  // hovering: nothing listens for it
    PointerState& state = it->second;
    refresh(state, pointerId, screen);
    PointerEvent& e = state.event;
    SceneObject* dragged = state.drag.get();
    if (!dragged) return;
    // Measured from the press point, not from the last move, so slow movement adds up. With the
    // default threshold of 10, a press at (100, 100) becomes a drag at (106, 108).
    if (!e.dragging && (screen - e.pressPosition).length() >= dragThresholdPixels) {
        // A gesture past the threshold is a drag, never also a tap, wherever it is released.
        e.dragging = true;
        e.eligibleForClick = false;
        deliver(dragged, kBeginDrag, e);
        if (!e.pointerDrag) {
            // The handler cancelled the gesture: no drag, drop, drag end or tap follows.
            state.drag.reset();
            if (SceneObject* pressed = state.press.get()) deliver(pressed, kPointerUp, e);
            state.press.reset();
            e.pointerPress = nullptr;
            e.eligibleForClick = false;
            e.dragging = false;
            return;
        }
    }
    if (!e.dragging) return;
    // Once another object takes over the gesture, the pressed one gets its release early. Clearing
    // the handle keeps pointerUp from sending a second one.
    if (SceneObject* pressed = state.press.get(); pressed && pressed != dragged) {
        deliver(pressed, kPointerUp, e);
        e.eligibleForClick = false;
        state.press.reset();
        e.pointerPress = nullptr;
    }
    // Read again, since the callbacks above may have destroyed the dragged object.
    dragged = state.drag.get();
    if (dragged) deliver(dragged, kDrag, e);
}

void EventSystem::pointerUp(int pointerId, Vec2 screen) {
    auto it = pointers_.find(pointerId);
    if (it == pointers_.end()) return;
    // The state is copied and its entry erased before any callback, so a handler that calls reset
    // or starts a new press cannot invalidate what is used below.
    PointerState state = it->second;
    pointers_.erase(it);
    refresh(state, pointerId, screen);
    PointerEvent& e = state.event;
    SceneObject* pressed = state.press.get();
    deliver(pressed, kPointerUp, e);
    SceneObject* clickTarget = handlerObject(e.pointerCurrentRaycast, kPointerClick);
    // The pressed object must itself be the nearest click handler under the release. If a child
    // with only a press handler took the press, its clickable parent gets no click.
    if (pressed && pressed == clickTarget && e.eligibleForClick) {
        deliver(pressed, kPointerClick, e);
    } else if (state.drag.get() && e.dragging) {
        deliver(handlerObject(e.pointerCurrentRaycast, kDrop), kDrop, e);
    }
    // Sent after the drop, so the dragged object's end handler can see what the drop target did. A
    // gesture that never passed the threshold gets neither.
    if (SceneObject* dragged = state.drag.get(); dragged && e.dragging) deliver(dragged, kEndDrag, e);
}

// Works on an event of its own and leaves pointers_ alone, so the wheel does not disturb a press
// or drag in progress.
void EventSystem::scroll(Vec2 screen, Vec2 steps) {
    PointerEvent e;
    e.position = e.pressPosition = screen;
    const Vec2 world = Camera::main().screenToWorld(screen);
    e.worldPosition = {world.x, world.y, 0};
    e.pointerCurrentRaycast = raycast(screen);
    e.scrollDelta = steps;
    deliver(handlerObject(e.pointerCurrentRaycast, kScroll), kScroll, e);
}

void EventSystem::screenChanged() {
    // Copy the ids first: a drag handler may end the gesture.
    std::vector<int> ids;
    for (const auto& [id, state] : pointers_)
        if (state.event.dragging && state.drag.get()) ids.push_back(id);
    for (int id : ids) {
        auto it = pointers_.find(id);
        if (it == pointers_.end()) continue;
        PointerState& state = it->second;
        // The same screen position is passed back in, which makes delta zero while the world
        // position and the hit object are worked out anew.
        refresh(state, id, state.event.position);
        if (SceneObject* dragged = state.drag.get()) deliver(dragged, kDrag, state.event);
    }
}

void EventSystem::reset() {
    pointers_.clear();
}

}  // namespace cascade
