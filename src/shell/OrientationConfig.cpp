/*
 * Keeps the screen's rotation rules, the stored choice and the button's look in step. Each of the
 * three Auto methods applies one mode to the screen, stores its number and sets the icon. The word
 * is written separately by SetText, which reads the stored number back, so it must run after the
 * mode has been stored.
 */
#include "shell/OrientationConfig.h"

#include "common/SettingsKeys.h"
#include "platform/Image.h"
#include "platform/Screen.h"
#include "platform/Settings.h"
#include "platform/Text.h"

namespace cascade {
namespace {

void store(int orientation) {
    Settings& settings = Settings::instance();
    settings.setInt(Keys::orientation, orientation);
    settings.save();
}

}  // namespace

void OrientationConfig::Awake() {
    // Goes through the same methods as a press, so the stored number is written again unchanged
    // and the icon is set along the way.
    switch (Settings::instance().getInt(Keys::orientation)) {
        case 2:
            AutoRotatePortrait();
            break;
        case 1:
            AutoRotateLandscape();
            break;
        case 0:
            AutoRotate();
            break;
        default:
            break;
    }
    SetText();
}

void OrientationConfig::Switch() {
    // Steps from 0 to 1 to 2 and back to 0. From a stored 0, AutoRotateLandscape stores 1 and
    // SetText then reads 1 and shows "Landscape". An unknown number matches no case and stays as
    // it is.
    switch (Settings::instance().getInt(Keys::orientation)) {
        case 0:
            AutoRotateLandscape();
            break;
        case 1:
            AutoRotatePortrait();
            break;
        case 2:
            AutoRotate();
            break;
        default:
            break;
    }
    SetText();
}

void OrientationConfig::AutoRotate() {
    // All four directions are allowed, so no fixed orientation is set first, unlike in the other
    // two modes.
    Screen::autorotateToPortrait = Screen::autorotateToPortraitUpsideDown = true;
    Screen::autorotateToLandscapeLeft = Screen::autorotateToLandscapeRight = true;
    Screen::setOrientation(ScreenOrientation::AutoRotation);
    store(0);
    if (Icon) Icon->sprite = AutoSprite;
}

void OrientationConfig::AutoRotateLandscape() {
    // Goes to a fixed landscape first, then allows autorotation between the two landscape
    // directions only, so the device can still be turned end for end.
    Screen::setOrientation(ScreenOrientation::LandscapeLeft);
    Screen::autorotateToPortrait = Screen::autorotateToPortraitUpsideDown = false;
    Screen::autorotateToLandscapeLeft = Screen::autorotateToLandscapeRight = true;
    Screen::setOrientation(ScreenOrientation::AutoRotation);
    store(1);
    if (Icon) Icon->sprite = LandscapeSprite;
}

void OrientationConfig::AutoRotatePortrait() {
    // The mirror of the landscape case: fixed portrait first, then autorotation between upright
    // and upside down.
    Screen::setOrientation(ScreenOrientation::Portrait);
    Screen::autorotateToPortrait = Screen::autorotateToPortraitUpsideDown = true;
    Screen::autorotateToLandscapeLeft = Screen::autorotateToLandscapeRight = false;
    Screen::setOrientation(ScreenOrientation::AutoRotation);
    store(2);
    if (Icon) Icon->sprite = PortraitSprite;
}

void OrientationConfig::SetText() {
    if (!OrientationText) return;
    switch (Settings::instance().getInt(Keys::orientation)) {
        case 0:
            OrientationText->text = "Auto";
            break;
        case 1:
            OrientationText->text = "Landscape";
            break;
        case 2:
            OrientationText->text = "Portrait";
            break;
        // An unknown number leaves the text already on the label.
        default:
            break;
    }
}

}  // namespace cascade
