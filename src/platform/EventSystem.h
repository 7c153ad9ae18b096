#pragma once
// Pointer input: hit tests the front-most active graphic that receives hits and delivers press, release,
// click, drag and drop to the nearest object (the hit one or an ancestor) with a component listening for
// them.
//
// Per pointer: a press goes to the nearest press handler (else the click handler); a move past the drag
// threshold begins a drag on the nearest drag handler; a release sends pointer-up to the pressed object, then
// a click when the release is over the pressed object's click handler and no drag began, otherwise (when
// dragging) a drop on what lies under the pointer, and finally drag end on the dragged object. Objects with a
// RectMask take hits, for themselves and their subtree, only inside their rectangle.
#include <functional>
#include <map>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

namespace cascade {

class SceneObject;
class Component;

struct PointerEvent {
    int pointerId = 0;
    Vec2 position;                        // screen pixels
    Vec2 pressPosition;                   // screen pixels
    Vec2 delta;                           // screen pixels since the previous event of this pointer
    Vec3 worldPosition;                   // the position in world units
    SceneObject* pointerPress = nullptr;  // the object that received the press
    SceneObject* pointerDrag = nullptr;  // the object being dragged; a drag-start handler clears it to cancel
    SceneObject* pointerCurrentRaycast = nullptr;  // the object hit under the pointer now
    bool dragging = false;
    bool eligibleForClick = false;
    Vec2 scrollDelta;  // wheel steps of a scroll event (y > 0: away from the user)
};

class EventSystem {
public:
    static EventSystem& current();

    float dragThresholdPixels = 10;

    void pointerDown(int pointerId, Vec2 screen);
    void pointerMove(int pointerId, Vec2 screen);
    void pointerUp(int pointerId, Vec2 screen);
    // The mouse wheel turned by steps while the pointer is at a screen point: a scroll event for the nearest
    // scroll handler under it.
    void scroll(Vec2 screen, Vec2 steps);
    // The screen's size changed, and with it the world position under each pointer: every drag in progress
    // gets a drag event where its pointer is, so what it carries stays under the pointer.
    void screenChanged();
    // Forgets every pointer without sending anything (scene changes).
    void reset();

    // The front-most object under a screen point whose graphic receives hits (null: none).
    SceneObject* raycast(Vec2 screen) const;
    // Every such object under the point, front-most first.
    std::vector<SceneObject*> raycastAll(Vec2 screen) const;
    // The nearest object, starting at the given one and going up, with an enabled component listening for the
    // event kind (a PointerEventMask bit).
    static SceneObject* handlerObject(SceneObject* start, uint8_t kind);

private:
    struct PointerState {
        PointerEvent event;
        Handle<SceneObject> press, drag;
    };
    void refresh(PointerState& state, int pointerId, Vec2 screen);
    std::map<int, PointerState> pointers_;
};

// Per-frame keyboard and pointer state for components that poll.
struct Input {
    static inline bool backPressed = false;     // the back key (Escape) went down this frame
    static inline bool pointerPressed = false;  // some pointer went down this frame
    // Letter keys ('a' to 'z') that went down this frame, each with whether Ctrl was held; none while a text
    // field has the keyboard.
    struct Letter {
        char letter = 0;
        bool ctrl = false;
    };
    static inline std::vector<Letter> letters;
    // The named keys that went down this frame, each with whether Shift was held; none while a text field
    // has the keyboard.
    enum class Key { left, right, up, down, tab, enter, space };
    struct KeyPress {
        Key key = Key::enter;
        bool shift = false;
    };
    static inline std::vector<KeyPress> keys;
    static void newFrame() {
        backPressed = pointerPressed = false;
        letters.clear();
        keys.clear();
    }
};

}  // namespace cascade
