/*
 * Edits one line of UTF-8 text with a caret kept as a byte offset on a character boundary. Update
 * takes the keyboard events for the focused field and passes them to apply, which changes text and
 * caret, then calls refresh to bring the display objects into line and notify to run the
 * listeners. The focus is one static handle shared by all fields, so activating a field first ends
 * the edit in the other. Listeners may change or destroy the field, so they run last.
 */
#include "platform/InputField.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/Camera.h"
#include "platform/Display.h"
#include "platform/EventSystem.h"
#include "platform/Renderer.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace cascade {
namespace {

// Bytes after the first of a UTF-8 character have the form 10xxxxxx; counting the other bytes
// counts characters.
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

size_t codePoints(const std::string& s) {
    size_t n = 0;
    for (const char c : s)
        if (!isContinuation(c)) ++n;
    return n;
}

// The byte length of the first `limit` code points.
size_t prefixBytes(const std::string& s, size_t limit) {
    // For "aéb" and a limit of 2 the scan stops at the lead byte of "b" and returns 3, as "é"
    // takes two bytes.
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (!isContinuation(s[i])) {
            if (n == limit) return i;
            ++n;
        }
    }
    return s.size();
}

// Steps back one byte, then over continuation bytes: in "aéb", from 3 to 1. At the start it stays
// at 0, so Backspace there erases nothing.
size_t previousBoundary(const std::string& s, size_t at) {
    if (at == 0) return 0;
    --at;
    while (at > 0 && isContinuation(s[at])) --at;
    return at;
}

size_t nextBoundary(const std::string& s, size_t at) {
    if (at >= s.size()) return s.size();
    ++at;
    while (at < s.size() && isContinuation(s[at])) ++at;
    return at;
}

// Drops control characters and broken UTF-8 lead bytes: a one-line field takes printable text only.
std::string printable(const std::string& in) {
    std::string out;
    for (size_t i = 0; i < in.size();) {
        const auto c = static_cast<unsigned char>(in[i]);
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one.
        const size_t len = c < 0x80           ? 1
                           : (c >> 5) == 0x6  ? 2
                           : (c >> 4) == 0xE  ? 3
                           : (c >> 3) == 0x1E ? 4
                                              : 0;
        bool ok = len > 0 && i + len <= in.size() && !(len == 1 && (c < 0x20 || c == 0x7f));
        for (size_t k = 1; ok && k < len; ++k) ok = isContinuation(in[i + k]);
        if (ok) out.append(in, i, len);
        // After a bad byte the scan moves on by one only, so a valid character right behind a
        // broken sequence is kept.
        i += ok ? len : 1;
    }
    return out;
}

}  // namespace

void InputField::setUp() {
    if (textComponent) {
        textComponent->richText = false;
        textComponent->wrap = false;
    }
    refresh();
}

// Gives the keyboard back without running end-edit listeners or touching the display objects.
void InputField::OnDestroy() {
    if (isFocused()) {
        focused_.reset();
        TextInput::stop();
    }
}

// Compares after filtering and cutting, so input that ends up as the same text tells no one.
void InputField::setText(const std::string& text) {
    const std::string before = text_;
    SetTextWithoutNotify(text);
    if (text_ != before) notify(false);
}

void InputField::SetTextWithoutNotify(const std::string& text) {
    text_ = printable(text);
    if (characterLimit > 0) text_.resize(prefixBytes(text_, static_cast<size_t>(characterLimit)));
    caretByte_ = text_.size();
    refresh();
}

void InputField::ActivateInputField() {
    if (!interactable || isFocused()) return;
    // The other field's end-edit listeners run here, before this one takes the focus. Its
    // TextInput::stop also has to come before the start below.
    if (InputField* other = focused_.get()) other->DeactivateInputField();
    focused_ = this;
    focusTime_ = Time::realtimeSinceStartup;
    caretByte_ = text_.size();
    TextInput::start();
    refresh();
}

void InputField::DeactivateInputField() {
    if (!isFocused()) return;
    // Focus is cleared before the listeners run, so they see the edit as ended and may activate a
    // field again.
    focused_.reset();
    TextInput::stop();
    refresh();
    notify(true);
}

void InputField::OnPointerClick(PointerEvent&) {
    if (gameObject().activeInHierarchy()) ActivateInputField();
}

void InputField::apply(const TextInputEvent& event) {
    using Kind = TextInputEvent::Kind;
    const std::string before = text_;
    switch (event.kind) {
        case Kind::Text: {
            std::string typed = printable(event.text);
            if (characterLimit > 0) {
                // The min keeps the unsigned subtraction from wrapping when the text is already
                // over the limit. With limit 5 and "abc" present, room is 2, so typed "wxyz" is
                // cut to "wx".
                const size_t room = static_cast<size_t>(characterLimit) -
                                    std::min(codePoints(text_), static_cast<size_t>(characterLimit));
                typed.resize(prefixBytes(typed, room));
            }
            text_.insert(caretByte_, typed);
            caretByte_ += typed.size();
            break;
        }
        case Kind::Backspace: {
            const size_t from = previousBoundary(text_, caretByte_);
            text_.erase(from, caretByte_ - from);
            caretByte_ = from;
            break;
        }
        case Kind::Delete:
            // At the end of the text nextBoundary returns the caret's own position, so nothing is
            // erased.
            text_.erase(caretByte_, nextBoundary(text_, caretByte_) - caretByte_);
            break;
        case Kind::Left:
            caretByte_ = previousBoundary(text_, caretByte_);
            break;
        case Kind::Right:
            caretByte_ = nextBoundary(text_, caretByte_);
            break;
        case Kind::Home:
            caretByte_ = 0;
            break;
        case Kind::End:
            caretByte_ = text_.size();
            break;
        case Kind::Submit:
            DeactivateInputField();
            // The edit is over and refresh has run, so the steps shared by the other keys are
            // skipped.
            return;
    }
    focusTime_ = Time::realtimeSinceStartup;  // the caret shows at once after each key
    refresh();
    if (text_ != before) notify(false);
}

void InputField::Update() {
    // Cleared every frame, focused or not, so an old press cannot count for a later one.
    // OnPointerDown has to run before Update in the same frame, or a press on this field would end
    // its edit.
    const bool pressedHere = std::exchange(pressedThisFrame_, false);
    if (!isFocused()) return;
    // A press anywhere but on this field ends the edit.
    if (Input::pointerPressed && !pressedHere) {
        DeactivateInputField();
        return;
    }
    const Handle<InputField> self(this);
    for (const auto& event : TextInput::take()) {
        // A listener run by apply may destroy the field or move the focus, so both are checked
        // before each event.
        if (!self || !isFocused()) return;
        apply(event);
    }
    if (caret) {
        // Shown for the first 0.53 of each second since focusTime_, which every handled key except
        // Submit resets.
        const bool on = std::fmod(Time::realtimeSinceStartup - focusTime_, 1.0) < 0.53;
        if (caret->activeSelf() != on) caret->SetActive(on);
    }
}

void InputField::refresh() {
    if (textComponent) textComponent->text = text_;
    if (placeholder) placeholder->gameObject().SetActive(text_.empty());
    if (caret) {
        caret->SetActive(isFocused());
        placeCaret();
    }
}

void InputField::placeCaret() {
    if (!textComponent || !caret) return;
    // The caret stands after the text before it, measured as the text display will draw it (left aligned).
    const SceneObject& box = textComponent->gameObject();
    float width = 0;
    Renderer* renderer = Display::instance().renderer();
    // Pixels per unit of the text box: its world scale times the camera's. Text is measured in
    // whole-pixel font sizes and the width divided back: font size 20 at scale 1.5 measures at 30
    // px, and 90 px wide becomes 60 units.
    const float pixelScale = box.worldMatrix().scaleY() * Camera::main().pixelsPerUnit();
    if (renderer && pixelScale > 0 && caretByte_ > 0) {
        const int px = std::max(1, static_cast<int>(std::lround(textComponent->fontSize * pixelScale)));
        width =
            renderer->measure(text_.substr(0, caretByte_), textComponent->bold, false, px).width / pixelScale;
    }
    const Rect r = box.localRect();
    const Vec2 world = box.worldMatrix().apply({r.x + width, r.y + r.h / 2});
    // Only x and y follow the text; the caret keeps its own depth.
    caret->setPosition({world.x, world.y, caret->position().z});
}

InputField::ListenerId InputField::AddValueChangedListener(std::function<void(const std::string&)> listener) {
    listeners_.push_back({nextId_, false, std::move(listener)});
    // Ids count up and are not reused, so an old id cannot remove a newer listener.
    return nextId_++;
}

InputField::ListenerId InputField::AddEndEditListener(std::function<void(const std::string&)> listener) {
    listeners_.push_back({nextId_, true, std::move(listener)});
    return nextId_++;
}

void InputField::RemoveListener(ListenerId id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void InputField::notify(bool endEdit) {
    // Works on copies, so listeners may add or remove others, and each gets the same text even if
    // one changes it. A listener removed during the round is still called in it.
    const auto snapshot = listeners_;
    const Handle<InputField> self(this);
    const std::string value = text_;
    for (const auto& l : snapshot) {
        if (!self) return;
        if (l.endEdit == endEdit) l.call(value);
    }
}

}  // namespace cascade
