#include "platform/Display.h"

#include <SDL.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <optional>

#include "platform/Camera.h"
#include "platform/ImageLibrary.h"
#include "platform/Log.h"
#include "platform/Renderer.h"
#include "platform/WindowRenderer.h"

namespace cascade {
namespace {

// Hands the memory freed so far back to the system. Once glibc has taken back a buffer as large as a
// decoded image it keeps up to twice that much of freed memory for later allocations, which the images
// decoded for the first frame's uploads would leave resident next to the frame's buffers.
void releaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

WindowRenderer windowRendererFor() {
#ifdef __EMSCRIPTEN__
    // The page's canvas is always drawn through WebGL.
    return WindowRenderer::Accelerated;
#else
    const char* requested = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const char* video = SDL_GetCurrentVideoDriver();
    return chooseWindowRenderer(requested ? requested : "", video ? video : "", hasGpuDeviceNode());
#endif
}

SDL_Renderer* createWindowRenderer(SDL_Window* window) {
    if (windowRendererFor() == WindowRenderer::Software) {
        // SDL shows a window's own pixels through an OpenGL texture unless told not to, which would start
        // the GL driver after all; without it they go to the display server as they are.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)) {
            Log::info("Drawing with the software renderer (no GPU driver, or SDL_RENDER_DRIVER)");
            return renderer;
        }
        Log::info(std::string("Software renderer failed: ") + SDL_GetError() +
                  "; trying the accelerated one");
    }
    if (SDL_Renderer* renderer =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC))
        return renderer;
    Log::info("No accelerated renderer; using the software renderer");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

Display& Display::instance() {
    static Display display;
    return display;
}

Display::~Display() {
    close();
}

bool Display::open(bool headless, int width, int height, const std::string& title) {
    headless_ = headless;
    size_ = {static_cast<float>(width), static_cast<float>(height)};
    Camera::main().screenSize = size_;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (headless) {
        // A software renderer on a tiny surface; frames go into a target texture of the screen's size.
        headlessSurface_ = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
        sdlRenderer_ = headlessSurface_ ? SDL_CreateSoftwareRenderer(headlessSurface_) : nullptr;
        if (!sdlRenderer_) {
            Log::error(std::string("Software renderer failed: ") + SDL_GetError());
            return false;
        }
    } else {
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            Log::error(std::string("Window could not be opened: ") + SDL_GetError());
            return false;
        }
        sdlRenderer_ = createWindowRenderer(window_);
        if (!sdlRenderer_) {
            Log::error(std::string("Renderer failed: ") + SDL_GetError());
            return false;
        }
        int w = width, h = height;
        SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
        size_ = {static_cast<float>(w), static_cast<float>(h)};
        Camera::main().screenSize = size_;
    }
    SDL_RendererInfo info;
    const bool software =
        SDL_GetRendererInfo(sdlRenderer_, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // SDL's software renderer draws a window's frames into the window's own pixels, which keep the picture
    // from one frame to the next: an area is redrawn there in place.
    drawsInWindow_ = !headless && software;
    renderer_ = std::make_unique<Renderer>(sdlRenderer_, Camera::main());
    return true;
}

void Display::close() {
    renderer_.reset();
    if (target_) SDL_DestroyTexture(target_);
    target_ = nullptr;
    kept_ = false;
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    sdlRenderer_ = nullptr;
    if (headlessSurface_) SDL_FreeSurface(headlessSurface_);
    headlessSurface_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

namespace {

std::optional<Input::Key> namedKey(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_LEFT:
            return Input::Key::left;
        case SDLK_RIGHT:
            return Input::Key::right;
        case SDLK_UP:
            return Input::Key::up;
        case SDLK_DOWN:
            return Input::Key::down;
        case SDLK_TAB:
            return Input::Key::tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Input::Key::enter;
        case SDLK_SPACE:
            return Input::Key::space;
        default:
            return std::nullopt;
    }
}

}  // namespace

void Display::poll(std::vector<InputEvent>& out) {
    if (headless_) return;
    SDL_Event ev;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    // Mouse coordinates are in window points; the renderer may have more pixels (high DPI).
    const float sx = ww > 0 ? static_cast<float>(w) / ww : 1.f,
                sy = wh > 0 ? static_cast<float>(h) / wh : 1.f;
    while (SDL_PollEvent(&ev)) {
        InputEvent e;
        switch (ev.type) {
            case SDL_QUIT:
                e.type = InputEvent::Type::Quit;
                break;
            case SDL_KEYDOWN:
                if (ev.key.repeat) continue;
                if (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK) {
                    e.type = InputEvent::Type::Back;
                } else if (ev.key.keysym.sym >= SDLK_a && ev.key.keysym.sym <= SDLK_z) {
                    e.type = InputEvent::Type::Letter;
                    e.letter = static_cast<char>('a' + (ev.key.keysym.sym - SDLK_a));
                    e.ctrl = (ev.key.keysym.mod & KMOD_CTRL) != 0;
                } else if (const auto key = namedKey(ev.key.keysym.sym)) {
                    e.type = InputEvent::Type::Key;
                    e.key = {*key, (ev.key.keysym.mod & KMOD_SHIFT) != 0};
                } else {
                    continue;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (ev.button.button != SDL_BUTTON_LEFT || ev.button.which == SDL_TOUCH_MOUSEID) continue;
                e.type = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown
                                                        : InputEvent::Type::PointerUp;
                e.position = {ev.button.x * sx, ev.button.y * sy};
                break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID) continue;
                e.type = InputEvent::Type::PointerMove;
                e.position = {ev.motion.x * sx, ev.motion.y * sy};
                break;
            case SDL_MOUSEWHEEL: {
                if (ev.wheel.which == SDL_TOUCH_MOUSEID) continue;
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                const int flip = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
                e.type = InputEvent::Type::Wheel;
                e.position = {static_cast<float>(mx) * sx, static_cast<float>(my) * sy};
                e.width = ev.wheel.x * flip;
                e.height = ev.wheel.y * flip;
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION:
                e.type = ev.type == SDL_FINGERDOWN ? InputEvent::Type::PointerDown
                         : ev.type == SDL_FINGERUP ? InputEvent::Type::PointerUp
                                                   : InputEvent::Type::PointerMove;
                e.pointerId = 1 + static_cast<int>(ev.tfinger.fingerId & 0xffff);
                e.position = {ev.tfinger.x * w, ev.tfinger.y * h};
                break;
            case SDL_WINDOWEVENT:
                if (ev.window.event != SDL_WINDOWEVENT_SIZE_CHANGED &&
                    ev.window.event != SDL_WINDOWEVENT_EXPOSED)
                    continue;
                // The size as of this event (the one read before the loop may already be stale).
                SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
                e.type = InputEvent::Type::Resize;
                e.width = w;
                e.height = h;
                break;
            default:
                continue;
        }
        out.push_back(e);
    }
}

void Display::resize(int width, int height) {
    if (width < 1 || height < 1) return;
    if (window_) {
        // A size the window already has (its own resize, reported by poll) is taken as it is: the window is
        // set only when something else asks for a new size.
        int w = width, h = height;
        SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
        if (w != width || h != height) {
            SDL_SetWindowSize(window_, width, height);
            SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
        }
        width = w;
        height = h;
    }
    size_ = {static_cast<float>(width), static_cast<float>(height)};
    Camera::main().screenSize = size_;
    // The window's pixels are made anew at its new size too.
    kept_ = false;
    if (target_) {
        SDL_DestroyTexture(target_);
        target_ = nullptr;
    }
}

bool Display::ensureTarget() {
    if (target_) return true;
    if (targetFailed_) return false;
    target_ = SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET,
                                static_cast<int>(size_.x), static_cast<int>(size_.y));
    if (target_) {
        // Shown pixel for pixel over the whole window: no blending, no filtering.
        SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(target_, SDL_ScaleModeNearest);
        return true;
    }
    Log::error(std::string("Off-screen target failed: ") + SDL_GetError());
    // Headless it is tried again at the next frame; a window goes on drawing whole frames.
    targetFailed_ = !headless_;
    return false;
}

void Display::present() {
    SDL_RenderPresent(sdlRenderer_);
    if (framesDrawn_ == 0) Log::info("First frame shown");
    ++framesDrawn_;
}

void Display::render(Color clear) {
    if (!renderer_) return;
    if (headless_) {
        if (!target_) {
            renderer_->makeUploads();
            releaseFreedMemory();
        }
        if (!ensureTarget()) return;
        SDL_SetRenderTarget(sdlRenderer_, target_);
        renderer_->renderScene(clear);
        kept_ = true;
        ++framesDrawn_;
        return;
    }
    if (drawsInWindow_) {
        renderer_->renderScene(clear);
        kept_ = true;
        present();
        return;
    }
    if (target_) {
        // Once areas have been redrawn, whole frames keep the picture too, so that the next area redraw
        // need not draw everything again.
        SDL_SetRenderTarget(sdlRenderer_, target_);
        renderer_->renderScene(clear);
        kept_ = true;
        showTarget();
        return;
    }
    // Until then a whole frame goes straight to the window: the target's own drawing states would cost a
    // software rasteriser a second set of compiled shaders at start-up.
    renderer_->renderScene(clear);
    present();
}

void Display::showTarget() {
    SDL_SetRenderTarget(sdlRenderer_, nullptr);
    SDL_RenderCopy(sdlRenderer_, target_, nullptr, nullptr);
    present();
}

void Display::renderArea(Color clear, PixelRect area) {
    if (!renderer_) return;
    const PixelRect onScreen = area.intersected({0, 0, static_cast<int>(size_.x), static_cast<int>(size_.y)});
    if (drawsInWindow_ && kept_) {
        renderer_->renderSceneArea(clear, onScreen);
        present();
        return;
    }
    // Headless, every frame is drawn whole (frames are drawn only when asked for).
    if (headless_ || drawsInWindow_ || !ensureTarget()) {
        render(clear);
        return;
    }
    SDL_SetRenderTarget(sdlRenderer_, target_);
    if (kept_)
        renderer_->renderSceneArea(clear, onScreen);
    else
        renderer_->renderScene(clear);
    kept_ = true;
    showTarget();
}

SDL_Surface* Display::readPixels() {
    const int w = static_cast<int>(size_.x), h = static_cast<int>(size_.y);
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!shot) return nullptr;
    if (SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) != 0) {
        SDL_FreeSurface(shot);
        return nullptr;
    }
    return shot;
}

bool Display::screenshot(const std::filesystem::path& file, Color clear) {
    if (!renderer_) return false;
    if (headless_) {
        if (!ensureTarget()) return false;
        SDL_SetRenderTarget(sdlRenderer_, target_);
        renderer_->renderScene(clear);
        kept_ = true;
        return writePicture(file);
    }
    renderer_->renderScene(clear);
    // Drawn straight to the window, the picture stays there only where the window keeps its pixels.
    kept_ = drawsInWindow_;
    const bool ok = writePicture(file);
    SDL_RenderPresent(sdlRenderer_);
    return ok;
}

bool Display::writeShown(const std::filesystem::path& file) {
    if (!kept_) return false;
    if (drawsInWindow_) return writePicture(file);
    if (!target_) return false;
    SDL_SetRenderTarget(sdlRenderer_, target_);
    const bool ok = writePicture(file);
    if (!headless_) SDL_SetRenderTarget(sdlRenderer_, nullptr);
    return ok;
}

bool Display::writePicture(const std::filesystem::path& file) {
    SDL_Surface* shot = readPixels();
    if (!shot) {
        Log::error(std::string("Screenshot failed: ") + SDL_GetError());
        return false;
    }
    // The picture is opaque; the alpha channel of the target only says what was blended.
    SDL_SetSurfaceBlendMode(shot, SDL_BLENDMODE_NONE);
    auto* px = static_cast<Uint8*>(shot->pixels);
    for (int y = 0; y < shot->h; ++y)
        for (int x = 0; x < shot->w; ++x) px[y * shot->pitch + x * 4 + 3] = 255;
    const bool ok = ImageLibrary::savePng(shot, file.string().c_str());
    SDL_FreeSurface(shot);
    if (!ok) Log::error("Screenshot could not be written: " + file.string());
    return ok;
}

}  // namespace cascade
