#pragma once
// Screen orientation control and the device's physical orientation. On desktop, turning the screen to
// landscape or portrait resizes the window to that aspect when it does not have it, and the physical
// orientation is the window's aspect. Headless, both are plain state (the driver reads and sets them).
#include <optional>

namespace cascade {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };
enum class DeviceOrientation {
    Unknown,
    Portrait,
    PortraitUpsideDown,
    LandscapeLeft,
    LandscapeRight,
    FaceUp,
    FaceDown
};

class Screen {
public:
    static ScreenOrientation orientation() { return orientation_; }
    // Turns the screen to a fixed orientation, or lets it rotate automatically within what the flags allow.
    static void setOrientation(ScreenOrientation orientation);

    static inline bool autorotateToPortrait = true;
    static inline bool autorotateToPortraitUpsideDown = true;
    static inline bool autorotateToLandscapeLeft = true;
    static inline bool autorotateToLandscapeRight = true;

    // How the device is held: desktop, from the window's aspect; headless, as last set (at first, from the
    // screen's aspect).
    static DeviceOrientation deviceOrientation();
    static void setDeviceOrientation(DeviceOrientation orientation);
    static bool isUpright(DeviceOrientation orientation) {
        return orientation == DeviceOrientation::Portrait ||
               orientation == DeviceOrientation::PortraitUpsideDown;
    }

    static const char* name(ScreenOrientation orientation);
    static const char* name(DeviceOrientation orientation);
    // Back to the start-up state (tests).
    static void reset();

private:
    static inline ScreenOrientation orientation_ = ScreenOrientation::AutoRotation;
    static inline std::optional<DeviceOrientation> device_;
};

}  // namespace cascade
