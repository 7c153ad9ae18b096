#pragma once
// The app as the operating system sees it: its version text, links handed to the user's browser, and the
// request to end. Headless, links are only recorded and logged; the driver can read what was asked for.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace cascade {

class Application {
public:
    // The running app's version (the build's version unless set at start-up, e.g. for tests).
    static const std::string& version();
    static void setVersion(std::string text);

    // The app's persistent data folder (set at start-up).
    static const std::filesystem::path& persistentDataPath();
    static void setPersistentDataPath(std::filesystem::path folder);
    // The device's unique identifier as this platform makes it: 128 random bits from the OS as 32 hex digits,
    // new on every call; the caller stores it once. (Never the machine id, which other programs can read.)
    static std::string deviceUniqueIdentifier();

    // Opens an http or https link: on desktop it is handed to xdg-open as one argument (no shell), in the
    // browser it opens in a new tab; headless
    // it is only recorded. Every accepted link is logged and recorded. Anything else is refused with a log
    // line.
    static bool OpenURL(const std::string& url);
    static bool isOpenableLink(const std::string& url);
    static const std::vector<std::string>& openedLinks();

    // Asks the app to end: the frame loop stops after this frame, and the normal shut-down saves the
    // settings. With endsOnQuit false (the driver) the request is only recorded.
    static void Quit();
    static bool quitRequested() { return quitRequested_; }
    static inline bool endsOnQuit = true;

    // Forgets the recorded links and the quit request (tests).
    static void resetRecords();
    // Puts the run-wide state back at its start-up values, for tests that run many scenes in one process: the
    // recorded links and quit request, endsOnQuit, the engine's quit flag, the screen orientation, and what
    // the layers above registered with onResetRunState (the singletons' quitting flags).
    static void resetRunState();
    static void onResetRunState(std::function<void()> reset);

private:
    static inline bool quitRequested_ = false;
};

}  // namespace cascade
