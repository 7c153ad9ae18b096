/*
 * Keeps run-wide state in function-local statics and class flags, and passes requests on to the
 * operating system. A link goes through isOpenableLink, is recorded and then, unless the display
 * is headless, reaches the browser; on desktop that takes a PATH search and a double fork.
 * Quitting raises a flag here and, when endsOnQuit allows, one in the engine. resetRunState
 * restores the flags and then runs the registered callbacks, but leaves the version and data
 * folder as they are.
 */
#include "platform/Application.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/Display.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Screen.h"

#ifdef __EMSCRIPTEN__
#include "platform/Browser.h"
#endif

namespace cascade {
namespace {

std::string& versionText() {
    static std::string text = CASCADE_VERSION;
    return text;
}

std::filesystem::path& dataPath() {
    static std::filesystem::path folder = std::filesystem::current_path();
    return folder;
}

std::vector<std::string>& links() {
    static std::vector<std::string> list;
    return list;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

#ifndef __EMSCRIPTEN__

// The full path of a program on PATH, looked up before forking so the child only has to exec.
std::string findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        // Cuts off the entry just taken: "/usr/bin:/bin" leaves "/bin", and the last entry leaves
        // an empty view, which ends the loop.
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
        if (dir.empty()) continue;
        std::string candidate = std::string(dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Starts the browser helper detached: the child forks the helper and exits at once, so no zombie is left and
// the frame loop never waits for the browser.
bool launchBrowser(const std::string& url) {
    const std::string helper = findOnPath("xdg-open");
    if (helper.empty()) {
        Log::error("Cannot open link: xdg-open not found");
        return false;
    }
    // execv takes non-const char pointers, so the arguments are copied into strings here, before
    // the fork, where allocating is still allowed.
    std::string arg0 = "xdg-open", arg1 = url;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t child = fork();
    if (child < 0) {
        if (devNull >= 0) close(devNull);
        Log::error("Cannot open link: fork failed");
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (fork() == 0) {
            if (devNull >= 0) {
                dup2(devNull, STDIN_FILENO);
                dup2(devNull, STDOUT_FILENO);
            }
            // A session of its own detaches the helper from the terminal, so Ctrl+C there does not
            // reach it.
            setsid();
            execv(helper.c_str(), argv);
            // Reached only when execv fails; _exit skips the exit handlers and stdio buffers
            // inherited from the parent.
            _exit(127);
        }
        _exit(0);
    }
    if (devNull >= 0) close(devNull);
    int status = 0;
    // Returns quickly, since the first child exits right after its own fork. The status is not
    // examined, so true means the first fork worked, not that a browser appeared.
    waitpid(child, &status, 0);
    return true;
}

#endif

}  // namespace

const std::filesystem::path& Application::persistentDataPath() {
    return dataPath();
}

void Application::setPersistentDataPath(std::filesystem::path folder) {
    dataPath() = std::move(folder);
}

std::string Application::deviceUniqueIdentifier() {
    unsigned char bytes[16];
    // The OS's random source (in the browser, its crypto.getRandomValues); without one there is nothing safe
    // to fall back on.
    if (getentropy(bytes, sizeof bytes) != 0) std::abort();
    static const char* digits = "0123456789abcdef";
    std::string text;
    // High half first, so the byte 0xa7 becomes "a7" and 16 bytes give 32 digits.
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

const std::string& Application::version() {
    return versionText();
}
void Application::setVersion(std::string text) {
    versionText() = std::move(text);
}

bool Application::isOpenableLink(const std::string& url) {
    if (url.size() > 2048) return false;
    // The prefix length doubles as the match result: 8, 7, or 0 for any other scheme. A link
    // exactly that long has nothing after the scheme and is refused.
    const size_t schemeEnd = startsWithNoCase(url, "https://") ? 8 : startsWithNoCase(url, "http://") ? 7 : 0;
    if (schemeEnd == 0 || url.size() == schemeEnd) return false;
    for (const char ch : url) {
        // Unsigned, so UTF-8 bytes from 0x80 up do not turn negative and fail the test for control
        // characters.
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return false;  // spaces and control characters never belong in a link
    }
    return true;
}

bool Application::OpenURL(const std::string& url) {
    if (!isOpenableLink(url)) {
        Log::warning("Link refused (only http and https links open): " + url);
        return false;
    }
    Log::info("Open link: " + url);
    // Recorded before the headless check and the launch, so a link stays in the list even if the
    // launch then fails.
    links().push_back(url);
    if (Display::instance().headless()) return true;
#ifdef __EMSCRIPTEN__
    Browser::openLink(url);
    return true;
#else
    return launchBrowser(url);
#endif
}

const std::vector<std::string>& Application::openedLinks() {
    return links();
}

void Application::Quit() {
    Log::info("Application quit requested");
    quitRequested_ = true;
    if (endsOnQuit) Engine::instance().quitRequested = true;
}

void Application::resetRecords() {
    links().clear();
    quitRequested_ = false;
}

namespace {

// Created on first use, so callbacks can be registered even during static initialisation.
std::vector<std::function<void()>>& runStateResets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}

}  // namespace

void Application::onResetRunState(std::function<void()> reset) {
    runStateResets().push_back(std::move(reset));
}

void Application::resetRunState() {
    resetRecords();
    endsOnQuit = true;
    Engine::instance().quitRequested = false;
    Screen::reset();
    // Callbacks stay registered for the next reset. One must not call onResetRunState itself, as
    // growing the vector would invalidate this loop.
    for (const auto& reset : runStateResets()) reset();
}

}  // namespace cascade
