#pragma once
// An on/off switch: a click flips it; listeners hear every change of state. Its look is a track that takes
// the on or off colour and a knob that sits at the right (on) or the left (off) end.
#include <functional>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace cascade {

class Image;
class SceneObject;

class Toggle : public Component {
public:
    Toggle() { listensTo(kPointerClick); }

    bool interactable = true;
    Image* track = nullptr;       // tinted with onColor or offColor
    SceneObject* knob = nullptr;  // moved to the matching end of the toggle's rectangle
    Color onColor{0.30f, 0.78f, 0.45f, 1};
    Color offColor{0.55f, 0.58f, 0.56f, 1};

    bool isOn() const { return isOn_; }
    // Sets the state; listeners run when it changed.
    void setIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    using ListenerId = int;
    ListenerId AddListener(std::function<void(bool)> listener);
    void RemoveListener(ListenerId id);
    void RemoveAllListeners() { listeners_.clear(); }

    void Awake() override { refresh(); }
    void Start() override { refresh(); }
    void OnPointerClick(PointerEvent&) override;

private:
    void refresh();
    struct Listener {
        ListenerId id;
        std::function<void(bool)> call;
    };
    std::vector<Listener> listeners_;
    ListenerId nextId_ = 1;
    bool isOn_ = false;
};

}  // namespace cascade
