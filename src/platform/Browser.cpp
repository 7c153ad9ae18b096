#include "platform/Browser.h"

#include <emscripten.h>

#include "platform/Display.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/TextInput.h"

// The JavaScript halves. FS is the module's file system; the data folder is an IDBFS mount (src/app/web).

// The data folder's journal and its copies are the page's (Module.cascadeData, src/app/web/pre.js); the
// answer is 0 when the journal could not be written.
EM_JS(int, cascade_persist_data, (const char* savedFile),
      { return Module.cascadeData.persist(UTF8ToString(savedFile)) ? 1 : 0; });

EM_JS(void, cascade_open_link, (const char* url),
      { window.open(UTF8ToString(url), "_blank", "noopener,noreferrer"); });

EM_JS(void, cascade_lock_orientation, (int portrait), {
    if (screen.orientation && screen.orientation.lock)
        screen.orientation.lock(portrait ? "portrait" : "landscape").catch(function(){});
});

EM_JS(void, cascade_unlock_orientation, (), {
    if (screen.orientation && screen.orientation.unlock) {
        try {
            screen.orientation.unlock();
        } catch (e) {
        }
    }
});

EM_JS(void, cascade_show_keyboard, (int shown), {
    var keyboard = document.getElementById("keyboard");
    if (!keyboard) return;
    keyboard.dataset.active = shown ? "1" : "";
    if (shown)
        keyboard.focus();
    else if (document.activeElement == keyboard)
        keyboard.blur();
});

EM_JS(void, cascade_first_frame_shown, (), {
    globalThis.cascadeReady = true;
    window.dispatchEvent(new Event("cascade-ready"));
});

EM_JS(void, cascade_game_ended, (), { window.dispatchEvent(new Event("cascade-ended")); });

namespace cascade::Browser {

void persistData(const std::string& savedFile) {
    // Said once until a journal is written again, not at every move.
    static bool journalFailed = false;
    const bool journalled = cascade_persist_data(savedFile.c_str()) != 0;
    if (!journalled && !journalFailed)
        Log::warning(
            "Browser: " + savedFile +
            " could not be journalled in localStorage; it is kept once its copy to IndexedDB is done");
    journalFailed = !journalled;
}

void openLink(const std::string& url) {
    cascade_open_link(url.c_str());
}

void lockOrientation(bool portrait) {
    cascade_lock_orientation(portrait ? 1 : 0);
}

void unlockOrientation() {
    cascade_unlock_orientation();
}

void showKeyboard() {
    cascade_show_keyboard(1);
}

void hideKeyboard() {
    cascade_show_keyboard(0);
}

void firstFrameShown() {
    cascade_first_frame_shown();
}

void gameEnded() {
    cascade_game_ended();
}

}  // namespace cascade::Browser

// The page's back key: Escape reaches the game as a key, the browser's back gesture through this export
// (src/app/web/post.js keeps one history entry in hand for it).
extern "C" EMSCRIPTEN_KEEPALIVE void cascade_back() {
    cascade::InputEvent back;
    back.type = cascade::InputEvent::Type::Back;
    cascade::Engine::instance().queueInput(back);
}

// The page is being hidden or left: the last changes are saved and copied to IndexedDB now, as the tab may be
// closed without another frame.
extern "C" EMSCRIPTEN_KEEPALIVE void cascade_page_hidden() {
    // A save copies the folder itself; without one (nothing pending, or it failed) the folder is copied as it
    // is.
    cascade::Settings& settings = cascade::Settings::instance();
    if (!settings.hasPendingChanges() || !settings.save()) cascade::Browser::persistData();
}

// What the page's keyboard field took: kind is a TextInputEvent::Kind, text the typed text (UTF-8).
extern "C" EMSCRIPTEN_KEEPALIVE void cascade_keyboard(int kind, const char* text) {
    if (kind < static_cast<int>(cascade::TextInputEvent::Kind::Text) ||
        kind > static_cast<int>(cascade::TextInputEvent::Kind::Submit))
        return;
    cascade::TextInput::push({static_cast<cascade::TextInputEvent::Kind>(kind), text ? text : ""});
}
