#pragma once
// Keyboard input for text fields: typed text and the editing keys, queued until the focused field takes them.
// On desktop SDL's text input is switched on while a field has the focus; in the browser the page's own text
// field takes the keyboard then (Browser::showKeyboard); the driver and tests push the same events
// themselves.
#include <string>
#include <vector>

namespace cascade {

struct TextInputEvent {
    enum class Kind { Text, Backspace, Delete, Left, Right, Home, End, Submit };
    Kind kind = Kind::Text;
    std::string text;  // UTF-8, for Kind::Text
};

class TextInput {
public:
    // Starts or stops collecting the keyboard (desktop: SDL's text input and its on-screen keyboard).
    static void start();
    static void stop();
    static bool active();

    static void push(TextInputEvent event);
    // The events since the previous call, oldest first.
    static std::vector<TextInputEvent> take();
};

}  // namespace cascade
