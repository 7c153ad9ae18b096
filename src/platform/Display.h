#pragma once
// The window, or its headless stand-in: OS events as plain input events, the screen size, and drawing.
// Headless there is no window; frames are drawn through SDL's software renderer into an off-screen target
// only when asked for (a screenshot, a timing). A window drawn by SDL's software renderer (the choice when
// there is no GPU driver: WindowRenderer.h) keeps its picture in its own pixels and redraws a frame that
// changes one area only (Engine) just there. Any other window draws whole frames straight to itself until
// such a frame; from then on it keeps the picture in a target of its size, redraws just the area there, and
// shows the target.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/EventSystem.h"
#include "platform/Math.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace cascade {

class Renderer;

struct InputEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, Back, Letter, Key, Quit, Resize, Wheel };
    Type type = Type::PointerMove;
    int pointerId = 0;  // 0 = mouse, 1 + n = touch finger n
    Vec2 position;      // screen pixels
    int width = 0,
        height = 0;         // Resize: the new size; Wheel: the steps turned (height > 0: away from the user)
    char letter = 0;        // Letter: 'a' to 'z'
    bool ctrl = false;      // Letter: Ctrl was held
    Input::KeyPress key{};  // Key: the named key and whether Shift was held
};

class Display {
public:
    static Display& instance();
    // A program that never closes the display (the benchmarks) has it closed at exit.
    ~Display();

    bool open(bool headless, int width, int height, const std::string& title);
    // Releases the renderer and every texture uploaded to it; the app closes before it shuts SDL down.
    void close();
    bool headless() const { return headless_; }

    // Moves the OS's pending events into the list (no-op headless).
    void poll(std::vector<InputEvent>& out);
    Vec2 size() const { return size_; }
    // Resizes the window (or the headless screen).
    void resize(int width, int height);

    // Draws the scene: to the window (and shows it), or headless into the off-screen target.
    void render(Color clear);
    // Draws only the scene's part inside a screen area over the kept picture of the frame before (all of it
    // when nothing is kept yet, or the renderer cannot clip exactly).
    void renderArea(Color clear, PixelRect area);
    // Draws the scene and writes it as a PNG; false (with a log line) on failure.
    bool screenshot(const std::filesystem::path& file, Color clear);
    // Writes the kept picture as the frames drawn so far left it, without drawing; false when none is kept
    // (an accelerated window keeps one only while it redraws areas).
    bool writeShown(const std::filesystem::path& file);
    int framesDrawn() const { return framesDrawn_; }
    Renderer* renderer() { return renderer_.get(); }

private:
    // Makes the target when there is none; false when it cannot be made.
    bool ensureTarget();
    // Windowed: shows what was drawn to the window and counts the frame.
    void present();
    // Windowed: copies the kept picture to the window and shows it.
    void showTarget();
    SDL_Surface* readPixels();
    // Writes what the current render target holds as a PNG.
    bool writePicture(const std::filesystem::path& file);

    bool headless_ = true;
    Vec2 size_{1280, 720};
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    SDL_Surface* headlessSurface_ = nullptr;
    SDL_Texture* target_ = nullptr;
    bool targetFailed_ = false;  // a window draws whole frames only after the target could not be made
    bool kept_ = false;          // the target holds the picture of the last frame drawn
    // SDL's software renderer draws into the window's pixels, which keep the picture.
    bool drawsInWindow_ = false;
    std::unique_ptr<Renderer> renderer_;
    int framesDrawn_ = 0;
};

}  // namespace cascade
