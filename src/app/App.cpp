#include "app/App.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <system_error>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "platform/Browser.h"
#endif

#include "app/Driver.h"
#include "online/BackendManager.h"
#include "online/LocationFromIP.h"
#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/AudioMixer.h"
#include "platform/BackendClient.h"
#include "platform/Display.h"
#include "platform/Engine.h"
#include "platform/FolderLock.h"
#include "platform/HttpTransport.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/SceneManager.h"
#include "platform/Settings.h"
#include "platform/Texture.h"
#include "scenes/Scenes.h"
#include "shell/Links.h"

namespace cascade {
namespace {

// Held from start to stop: a second game on the same data folder would write the same settings and log.
std::unique_ptr<FolderLock> dataFolderLock;

// The browser build runs on a page.
#ifdef __EMSCRIPTEN__
constexpr bool kInBrowser = true;
#else
constexpr bool kInBrowser = false;
#endif

std::filesystem::path executableDir() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

// The web transport and the backend client; the client probes the server at once and never waits for it.
void startOnline(const Options& options) {
    HttpSettings http;
    if (options.caFile) http.caFile = *options.caFile;
    Http::setTransport(Http::makeTransport(http));
    if (options.backendUrl) BackendManager::backendUrl = *options.backendUrl;
    if (options.passwordSuffix) BackendManager::passwordSuffix = *options.passwordSuffix;
    if (options.locationUrl) LocationFromIP::url = *options.locationUrl;
    if (options.flagUrl) LocationFromIP::FlagLink = *options.flagUrl;
    BackendClient::instance().configure(BackendManager::backendUrl);
    Log::info("Backend " + BackendManager::backendUrl + "; location " + LocationFromIP::url);
}

}  // namespace

bool App::start(const Options& options) {
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    if (ec)
        std::cerr << "Data folder could not be created: " << options.dataDir << ": " << ec.message() << "\n";
    FolderLock::Attempt lock = FolderLock::acquire(options.dataDir, "cascade.lock");
    if (lock.heldElsewhere) {
        Log::error("Cascade is already running on the data folder " + options.dataDir.string() + " (" +
                   lock.problem + "); close that game first, or start this one with another --data-dir");
        return false;
    }
    dataFolderLock = std::move(lock.lock);
    // In the browser the data folder is copied to IndexedDB whole at every save, so the log, which only
    // grows, stays out of it: it goes to the page's console and a file in memory.
    Log::openFile(kInBrowser ? std::filesystem::path("/tmp") : options.dataDir);
    // A folder that cannot be written keeps nothing, so a second game there cannot spoil anything either.
    if (!dataFolderLock) Log::warning("Data folder not locked: " + lock.problem);
    Log::setTerminalLevel(options.verbose ? Log::Level::info : Log::Level::warning);
    if (options.appVersion) Application::setVersion(*options.appVersion);
    if (options.privacyUrl) Links::privacyPolicy = *options.privacyUrl;
    if (options.storeUrl) Links::storePage = *options.storeUrl;
    if (options.feedbackUrl) Links::feedbackForm = *options.feedbackUrl;
    // The driver ends the app itself, so it can still report that the app asked to end.
    Application::endsOnQuit = !options.driver;
    Log::info("Cascade " + Application::version() + " starting; data folder " + options.dataDir.string());
    Assets::setRoot(options.assetDir.empty() ? executableDir() / "assets" : options.assetDir);
    // Opening the settings and the window takes a while; the first frame's largest images are decoded
    // meanwhile. Headless only the felt is: its copy at the screen's size is made on the thread and its
    // decoded pixels let go there, while the other images, decoded ahead, would wait in memory for the
    // first frame (which headless decodes them one at a time). A page has no threads, so it does both in
    // turn.
    if (!kInBrowser) {
        std::vector<TextureCache::Ahead> ahead =
            firstFrameImages(options.scene, options.width, options.height);
        if (options.headless)
            std::erase_if(ahead, [](const TextureCache::Ahead& image) { return image.width == 0; });
        TextureCache::decodeAhead(ahead);
    }
    // Opening the settings file costs disk syncs; it runs while SDL and the window start, and is done
    // before the scene, the first reader of the settings, is built (or, when start-up fails, before this
    // returns).
#ifdef __EMSCRIPTEN__
    Settings::instance().open(options.dataDir / "settings.db");
#else
    std::jthread openingSettings(
        [file = options.dataDir / "settings.db"] { Settings::instance().open(file); });
#endif
    Application::setPersistentDataPath(options.dataDir);

    if (options.seed)
        Random::seed(*options.seed);
    else
        Random::seedFromSystem();

    // The audio subsystem starts with the mixer, which keeps the audio library's own messages off the
    // terminal.
    // A page always shows its canvas: under the driver it shows the frames the commands run.
    const bool headless = options.headless && !kInBrowser;
    const Uint32 subsystems = headless ? 0 : SDL_INIT_VIDEO | SDL_INIT_EVENTS;
    if (SDL_Init(subsystems) != 0) {
        Log::error(std::string("SDL could not start: ") + SDL_GetError());
        return false;
    }
    if (TTF_Init() != 0) Log::error(std::string("Font system failed: ") + TTF_GetError());
    // The sound device opens once the first frame is shown.
    AudioMixer::instance().open(options.headless, true);
    if (!Display::instance().open(headless, options.width, options.height, "Cascade")) return false;
    // Only now: the web transport's worker loads libcurl, and the dynamic loader holds its lock for the whole
    // load (many milliseconds, some thirty libraries); SDL's own library loading while it starts and opens
    // the display would wait for that.
    startOnline(options);
    Engine::instance().drawFrames = !headless;

#ifndef __EMSCRIPTEN__
    openingSettings.join();
#endif
    registerScenes();
    const std::string scene = !options.scene.empty() ? options.scene : SceneManager::buildOrder().front();
    if (!SceneManager::loadImmediately(scene)) {
        Log::error("Unknown scene: " + scene);
        return false;
    }
    return true;
}

void App::stop() {
    const int framesDrawn = Display::instance().framesDrawn();
    TextureCache::finishDecodingAhead();
    SceneManager::shutdown();
    BackendClient::instance().reset();
    Http::setTransport(nullptr);
    Settings::instance().close();
    AudioMixer::instance().close();
    Display::instance().close();
    TTF_Quit();
    SDL_Quit();
    Log::info("Cascade ended; " + std::to_string(framesDrawn) + " frames drawn");
    Log::closeFile();
    dataFolderLock.reset();
}

#ifdef __EMSCRIPTEN__

namespace {

// One animation frame of the page: the time since the last one, as App::loop measures it on the desktop.
void browserFrame() {
    static double last = emscripten_get_now();
    const double now = emscripten_get_now();
    const float dt = std::min(0.25f, static_cast<float>((now - last) / 1000.0));
    last = now;
    Engine& engine = Engine::instance();
    engine.frame(dt, dt);
    static bool shown = false;
    if (!shown && Display::instance().framesDrawn() > 0) {
        shown = true;
        Browser::firstFrameShown();
    }
    if (engine.quitRequested) {
        emscripten_cancel_main_loop();
        App::stop();
        Browser::gameEnded();
    }
}

}  // namespace

int App::run(const Options& options) {
    if (!start(options)) {
        stop();
        return 1;
    }
    // main() returns and the module lives on: the page's animation frames run the frame loop, or, under the
    // driver, the page's commands run the frames.
    if (options.driver) {
        startPageDriver();
        // The scene as loaded, drawn once so the page has its first frame; no frame runs before a command.
        Display::instance().render(Engine::instance().clearColor);
        Browser::firstFrameShown();
    } else {
        emscripten_set_main_loop(browserFrame, 0, 0);
    }
    return 0;
}

#else

void App::loop(const Options& options) {
    using Clock = std::chrono::steady_clock;
    constexpr float kFrame = 1.f / 60.f;
    Engine& engine = Engine::instance();
    auto last = Clock::now();
    for (int frame = 0; !engine.quitRequested && (options.frames < 0 || frame < options.frames); ++frame) {
        const auto now = Clock::now();
        // A long stall (a dragged window, a debugger) counts as at most a quarter second of play.
        const float dt = std::min(0.25f, std::chrono::duration<float>(now - last).count());
        last = now;
        engine.frame(dt, dt);
        const auto spent = Clock::now() - now;
        const auto budget = std::chrono::duration<float>(kFrame);
        if (spent < budget)
            SDL_Delay(static_cast<Uint32>(std::chrono::duration<float, std::milli>(budget - spent).count()));
    }
}

int App::run(const Options& options) {
    if (!start(options)) {
        stop();
        return 1;
    }
    if (options.driver) {
        Driver driver;
        driver.run(std::cin, std::cout);
    } else {
        loop(options);
    }
    stop();
    return 0;
}

#endif

}  // namespace cascade
