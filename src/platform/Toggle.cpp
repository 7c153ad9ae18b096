/*
 * The switch takes its new state and look before any listener runs, so a listener that reads it
 * back sees the new value.
 */
#include "platform/Toggle.h"

#include "platform/Image.h"
#include "platform/SceneObject.h"

namespace cascade {

void Toggle::setIsOn(bool on) {
    if (on == isOn_) return;
    SetIsOnWithoutNotify(on);
    // A copy is walked because a listener may add or remove listeners; one removed meanwhile is
    // still called this round. The handle ends the loop if a listener destroys the toggle.
    const auto snapshot = listeners_;
    const Handle<Toggle> self(this);
    for (const auto& l : snapshot) {
        if (!self) return;
        l.call(on);
    }
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    refresh();
}

Toggle::ListenerId Toggle::AddListener(std::function<void(bool)> listener) {
    listeners_.push_back({nextId_, std::move(listener)});
    return nextId_++;
}

void Toggle::RemoveListener(ListenerId id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void Toggle::OnPointerClick(PointerEvent&) {
    if (interactable && gameObject().activeInHierarchy()) setIsOn(!isOn_);
}

void Toggle::refresh() {
    if (track) track->color = isOn_ ? onColor : offColor;
    if (!knob) return;
    // A toggle 100 wide with a knob 40 wide gives 30, so the knob goes to 30 or -30.
    const float travel = (gameObject().size().x - knob->size().x) / 2;
    knob->anchoredPosition.x = isOn_ ? travel : -travel;
}

}  // namespace cascade
