#pragma once
// The page around the game in the browser build (compiled only there): the data folder kept in the
// browser's IndexedDB, links in a new tab, the screen orientation lock, the page's readiness and its end.
// The page (src/app/web) mounts the data folder and reads it back before main() runs.
#include <string>

namespace cascade::Browser {

// Copies the data folder (the settings store, the log, downloaded pictures) to IndexedDB. The copy is one
// IndexedDB transaction made between two frames, when no store write is half done, so what is kept is
// always a whole saved state. A copy asked for while one runs follows it. The copy takes a few turns of the
// browser's event loop, so `savedFile`, a file just saved whole (the settings store), first goes into the
// page's journal in localStorage at once, which the next start reads back when the copy did not finish
// (src/app/web/pre.js). When the journal cannot be written (localStorage full or refused) a warning is logged
// and the copy alone keeps the file.
void persistData(const std::string& savedFile = {});

// Opens an http or https link in a new tab, without giving the new page a handle on this one.
void openLink(const std::string& url);

// Asks the browser to hold the screen in portrait or landscape. Browsers grant it only in full screen or an
// installed app; elsewhere the request is declined quietly and the layout follows the viewport.
void lockOrientation(bool portrait);
void unlockOrientation();

// Shows or hides the device's keyboard while a text field has the focus: the page focuses a field of its own
// that passes what is typed to TextInput (a phone shows its on-screen keyboard only for such a field).
void showKeyboard();
void hideKeyboard();

// Tells the page that the first frame is on the canvas: globalThis.cascadeReady becomes true and the
// "cascade-ready" event fires on window; the loading screen goes.
void firstFrameShown();

// Tells the page that the game has ended (the exit confirmation): it shows a note with a button to start
// again.
void gameEnded();

}  // namespace cascade::Browser
