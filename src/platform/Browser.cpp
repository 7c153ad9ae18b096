#include "platform/Browser.h"

#include <emscripten.h>

#include "platform/Display.h"
#include "platform/Engine.h"
#include "platform/Settings.h"
#include "platform/TextInput.h"

// The JavaScript halves. FS is the module's file system; the data folder is an IDBFS mount (src/app/web).

// One copy at a time: a request during a copy marks one more to follow, which then takes everything.
EM_JS(void, cascade_persist_data, (), {
    var sync = Module.cascadeDataSync || (Module.cascadeDataSync = {running : false, again : false});
    if (sync.running) {
        sync.again = true;
        return;
    }
    var copy = function() {
        sync.running = true;
        sync.again = false;
        FS.syncfs(
            false, function(error) {
                sync.running = false;
                if (error) console.warn("Cascade: the data folder could not be kept in IndexedDB: " + error);
                if (sync.again) copy();
            });
    };
    copy();
});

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

void persistData() {
    cascade_persist_data();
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
