/*
 * Collects typed text and editing keys in one shared queue while input is active, and drops them
 * otherwise. Events come in from an SDL event watch or from push(), and take() hands them over and
 * empties the queue. start() opens collection with an empty queue, and stop() closes it and
 * discards what was not taken. With a headless display both leave SDL alone, and events come
 * through push().
 */
#include "platform/TextInput.h"

#include <SDL.h>

#include <mutex>
#include <utility>

#include "platform/Display.h"

#ifdef __EMSCRIPTEN__
#include "platform/Browser.h"
#endif

namespace cascade {
namespace {

struct State {
    // SDL may run an event watch on whichever thread adds the event, so queue and active are
    // touched only under this lock.
    std::mutex mutex;
    std::vector<TextInputEvent> queue;
    bool active = false;
    bool watching = false;
};

State& state() {
    static State s;
    return s;
}

// Sees every SDL event as it is queued (the display's own polling ignores text and editing keys).
int watchKeyboard(void*, SDL_Event* event) {
    TextInputEvent e;
    if (event->type == SDL_TEXTINPUT) {
        e.text = event->text.text;
    } else if (event->type == SDL_KEYDOWN) {
        switch (event->key.keysym.sym) {
            case SDLK_BACKSPACE:
                e.kind = TextInputEvent::Kind::Backspace;
                break;
            case SDLK_DELETE:
                e.kind = TextInputEvent::Kind::Delete;
                break;
            case SDLK_LEFT:
                e.kind = TextInputEvent::Kind::Left;
                break;
            case SDLK_RIGHT:
                e.kind = TextInputEvent::Kind::Right;
                break;
            case SDLK_HOME:
                e.kind = TextInputEvent::Kind::Home;
                break;
            case SDLK_END:
                e.kind = TextInputEvent::Kind::End;
                break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                e.kind = TextInputEvent::Kind::Submit;
                break;
            default:
                // Other keys are not queued; letters arrive through SDL_TEXTINPUT instead.
                return 1;
        }
    } else {
        return 1;
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.active) s.queue.push_back(std::move(e));
    return 1;
}

}  // namespace

void TextInput::start() {
    State& s = state();
    const bool desktop = !Display::instance().headless();
    {
        std::lock_guard lock(s.mutex);
        // A repeated start keeps the events already queued.
        if (s.active) return;
        s.active = true;
        s.queue.clear();
    }
    if (!desktop) return;
    // The watch stays in place after stop(), so it is added once; a second one would queue each
    // key twice.
    if (!s.watching) {
        SDL_AddEventWatch(watchKeyboard, nullptr);
        s.watching = true;
    }
    SDL_StartTextInput();
#ifdef __EMSCRIPTEN__
    Browser::showKeyboard();
#endif
}

void TextInput::stop() {
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (!s.active) return;
        s.active = false;
        s.queue.clear();
    }
    if (Display::instance().headless()) return;
    SDL_StopTextInput();
#ifdef __EMSCRIPTEN__
    Browser::hideKeyboard();
#endif
}

bool TextInput::active() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.active;
}

void TextInput::push(TextInputEvent event) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.active) s.queue.push_back(std::move(event));
}

std::vector<TextInputEvent> TextInput::take() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Swapping in an empty queue under the lock means no event is lost or returned twice.
    return std::exchange(s.queue, {});
}

}  // namespace cascade
