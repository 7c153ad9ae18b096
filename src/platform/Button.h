#pragma once
// A pressable control: run-time listeners called on a click, and a pressed look (its image darkens while
// held).
#include <functional>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace cascade {

class Image;

class Button : public Component {
public:
    Button() { listensTo(kPointerDown | kPointerUp | kPointerClick); }

    bool interactable = true;
    Color pressedTint{0.78f, 0.78f, 0.78f, 1};

    using ListenerId = int;
    ListenerId AddListener(std::function<void()> listener);
    void RemoveListener(ListenerId id);
    void RemoveAllListeners();
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    // Runs the listeners as a click would.
    void Invoke();

    void Awake() override;
    void OnPointerDown(PointerEvent&) override;
    void OnPointerUp(PointerEvent&) override;
    void OnPointerClick(PointerEvent&) override;

private:
    struct Listener {
        ListenerId id;
        std::function<void()> call;
    };
    std::vector<Listener> listeners_;
    ListenerId nextId_ = 1;
    Image* target_ = nullptr;
    Color normal_{1, 1, 1, 1};
    bool pressed_ = false;
};

}  // namespace cascade
