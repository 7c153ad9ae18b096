#pragma once
// A one-line text input: a click gives it the keyboard focus (one field at a time); typed text goes in at a
// blinking caret, up to a character limit; Enter, or a press anywhere else, ends the edit. The placeholder
// shows while the text is empty. Text is shown as typed, never read as markup.
#include <functional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/TextInput.h"

namespace cascade {

class SceneObject;
class Text;

class InputField : public Component {
public:
    InputField() { listensTo(kPointerDown | kPointerClick); }

    Text* textComponent = nullptr;
    Text* placeholder = nullptr;
    SceneObject* caret = nullptr;  // a thin image, moved to the insertion point and blinked while focused
    int characterLimit = 0;        // in characters (code points); 0: no limit
    bool interactable = true;

    const std::string& text() const { return text_; }
    // Replaces the text (cut to the limit) and puts the caret at its end; value listeners run when it
    // changed.
    void setText(const std::string& text);
    void SetTextWithoutNotify(const std::string& text);

    bool isFocused() const { return focused_.get() == this; }
    void ActivateInputField();
    // Ends the edit: end-edit listeners run with the text.
    void DeactivateInputField();
    // Applies one keyboard event as if typed (the focused field gets these from TextInput each frame).
    void apply(const TextInputEvent& event);
    static InputField* focused() { return focused_.get(); }

    using ListenerId = int;
    ListenerId AddValueChangedListener(std::function<void(const std::string&)> listener);
    ListenerId AddEndEditListener(std::function<void(const std::string&)> listener);
    void RemoveListener(ListenerId id);

    // The look is set up when the field is created and again before its first frame (for fields whose parts
    // are assigned after creation).
    void Awake() override { setUp(); }
    void Start() override { setUp(); }
    void Update() override;
    void OnDestroy() override;
    void OnPointerDown(PointerEvent&) override { pressedThisFrame_ = true; }
    void OnPointerClick(PointerEvent&) override;

private:
    struct Listener {
        ListenerId id;
        bool endEdit;
        std::function<void(const std::string&)> call;
    };
    void setUp();
    void notify(bool endEdit);
    void refresh();
    void placeCaret();

    std::string text_;
    size_t caretByte_ = 0;
    std::vector<Listener> listeners_;
    ListenerId nextId_ = 1;
    bool pressedThisFrame_ = false;
    double focusTime_ = 0;
    static inline Handle<InputField> focused_;
};

}  // namespace cascade
