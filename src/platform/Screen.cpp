#include "platform/Screen.h"

#include <string>

#include "platform/Display.h"
#include "platform/Engine.h"
#include "platform/Log.h"

#ifdef __EMSCRIPTEN__
#include "platform/Browser.h"
#endif

namespace cascade {
namespace {

DeviceOrientation fromAspect(Vec2 size) {
    return size.y > size.x ? DeviceOrientation::Portrait : DeviceOrientation::LandscapeLeft;
}

#ifdef __EMSCRIPTEN__

// A page cannot turn its viewport: it asks the browser to hold the screen that way (granted in full screen
// and installed apps), and the layout follows whatever aspect the viewport has.
void turnWindow(bool portrait) {
    Browser::lockOrientation(portrait);
}

// Automatic rotation within the allowed orientations: held to portrait or landscape when only one side is
// allowed (the play scenes), free otherwise.
void letRotate() {
    const bool portrait = Screen::autorotateToPortrait || Screen::autorotateToPortraitUpsideDown;
    const bool landscape = Screen::autorotateToLandscapeLeft || Screen::autorotateToLandscapeRight;
    if (portrait != landscape)
        Browser::lockOrientation(portrait);
    else
        Browser::unlockOrientation();
}

#else

// Desktop: swaps the window's sides when its aspect does not match the orientation asked for.
void turnWindow(bool portrait) {
    Display& display = Display::instance();
    if (display.headless()) return;
    const Vec2 size = display.size();
    if ((size.y > size.x) == portrait || size.x == size.y) return;
    const int width = static_cast<int>(size.y), height = static_cast<int>(size.x);
    // The window is resized now, so a window event still queued with the old size cannot undo it; the resize
    // event lays the scene out for the new size in the next frame.
    display.resize(width, height);
    Engine::instance().queueInput({InputEvent::Type::Resize, 0, {}, width, height});
    Log::info("Screen turned to " + std::string(portrait ? "portrait" : "landscape") + ": " +
              std::to_string(width) + "x" + std::to_string(height));
}

// Desktop: the window keeps its size when the orientation is free again.
void letRotate() {}

#endif

}  // namespace

void Screen::setOrientation(ScreenOrientation orientation) {
    orientation_ = orientation;
    switch (orientation) {
        case ScreenOrientation::Portrait:
        case ScreenOrientation::PortraitUpsideDown:
            turnWindow(true);
            break;
        case ScreenOrientation::LandscapeLeft:
        case ScreenOrientation::LandscapeRight:
            turnWindow(false);
            break;
        case ScreenOrientation::AutoRotation:
            letRotate();
            break;
    }
}

DeviceOrientation Screen::deviceOrientation() {
    const Display& display = Display::instance();
    if (!display.headless()) return fromAspect(display.size());
    return device_ ? *device_ : fromAspect(display.size());
}

void Screen::setDeviceOrientation(DeviceOrientation orientation) {
    device_ = orientation;
    Log::info(std::string("Device orientation: ") + name(orientation));
}

const char* Screen::name(ScreenOrientation orientation) {
    switch (orientation) {
        case ScreenOrientation::Portrait:
            return "portrait";
        case ScreenOrientation::PortraitUpsideDown:
            return "portrait_upside_down";
        case ScreenOrientation::LandscapeLeft:
            return "landscape_left";
        case ScreenOrientation::LandscapeRight:
            return "landscape_right";
        case ScreenOrientation::AutoRotation:
            return "auto";
    }
    return "auto";
}

const char* Screen::name(DeviceOrientation orientation) {
    switch (orientation) {
        case DeviceOrientation::Unknown:
            return "unknown";
        case DeviceOrientation::Portrait:
            return "portrait";
        case DeviceOrientation::PortraitUpsideDown:
            return "portrait_upside_down";
        case DeviceOrientation::LandscapeLeft:
            return "landscape_left";
        case DeviceOrientation::LandscapeRight:
            return "landscape_right";
        case DeviceOrientation::FaceUp:
            return "face_up";
        case DeviceOrientation::FaceDown:
            return "face_down";
    }
    return "unknown";
}

void Screen::reset() {
    orientation_ = ScreenOrientation::AutoRotation;
    autorotateToPortrait = autorotateToPortraitUpsideDown = autorotateToLandscapeLeft =
        autorotateToLandscapeRight = true;
    device_.reset();
}

}  // namespace cascade
