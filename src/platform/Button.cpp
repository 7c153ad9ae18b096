/*
 * Runs a list of listeners on a click, while press and release darken and restore the image looked
 * up in Awake. Without an image clicks still work, but the pressed look is skipped.
 */
#include "platform/Button.h"

#include "platform/Image.h"
#include "platform/SceneObject.h"

namespace cascade {

void Button::Awake() {
    target_ = gameObject().GetComponent<Image>();
}

Button::ListenerId Button::AddListener(std::function<void()> listener) {
    listeners_.push_back({nextId_, std::move(listener)});
    return nextId_++;
}

void Button::RemoveListener(ListenerId id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void Button::RemoveAllListeners() {
    listeners_.clear();
}

void Button::Invoke() {
    // A listener may change the list (remove itself, add others): run the ones present now.
    const auto snapshot = listeners_;
    // A listener may destroy this button; the handle then turns false and the remaining listeners
    // are skipped.
    const Handle<Button> self(this);
    for (const auto& l : snapshot) {
        if (!self) return;
        l.call();
    }
}

void Button::OnPointerDown(PointerEvent&) {
    if (!interactable || !target_) return;
    pressed_ = true;
    normal_ = target_->color;
    target_->color = normal_ * pressedTint;
}

void Button::OnPointerUp(PointerEvent&) {
    // Does not test interactable, so a button disabled while held still gets its colour back.
    if (!pressed_ || !target_) return;
    pressed_ = false;
    target_->color = normal_;
}

void Button::OnPointerClick(PointerEvent&) {
    if (interactable && gameObject().activeInHierarchy()) Invoke();
}

}  // namespace cascade
