/*
 * Compares versions when the menu starts and sends the player to the matching play scene. The
 * update offer depends on settings that its own Cancel button changes, so a refusal delays the
 * next offer. Both play buttons share one path, which sets the screen's rotation before the fade
 * and tells the play scene through a static flag whether to continue the kept game.
 */
#include "shell/MenuPlayScript.h"

#include "common/SavedGame.h"
#include "common/SettingsKeys.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Screen.h"
#include "platform/Settings.h"
#include "shell/Links.h"
#include "shell/NotiBoard.h"
#include "shell/ScreenFader.h"
#include "shell/VersionNumber.h"

namespace cascade {

void MenuPlayScript::CheckNewVersion() {
    Settings& settings = Settings::instance();
    std::string error;
    const auto app = VersionNumber::parse(Application::version(), error);
    // The stored version is parsed only if the app's own could be read, so `error` holds the first
    // failure.
    const auto newest =
        app ? VersionNumber::parse(settings.getString(Keys::nowVersionAndroid), error) : std::nullopt;
    if (!app || !newest) {
        Log::info("Error format version: " + error);
        return;
    }
    const std::string features = settings.getString(Keys::newFeatures);
    if (!(*app < *newest)) return;
    const bool cancelled = settings.getBool(Keys::cancelUpdate);
    const int games = settings.getInt(Keys::soVanBaiDaChoi);
    const int returnAfter = settings.getInt(Keys::soVanUpdate);
    Log::info(std::string("New version to update ") + (cancelled ? "True" : "False") + ":" +
              std::to_string(games) + ":" + std::to_string(returnAfter));
    // Only a cancel brings in the game count: with a stored limit of 20, 20 games stay silent and
    // 21 bring the offer back. Later stores nothing, so the next menu start asks again.
    if (cancelled && games <= returnAfter) return;
    NotiBoard::Instance().OpenNotiChoosen(
        features, "Ok", "Cancel", "Later", "Update Available", [] { Application::OpenURL(Links::storePage); },
        [] {
            Settings& s = Settings::instance();
            s.setBool(Keys::cancelUpdate, true);
            s.addToInt(Keys::soVanUpdate, MenuPlayScript::SoVanBaiChoUpdate);
            s.save();
        },
        {});
}

void MenuPlayScript::ContinueGame() {
    LoadScenePlay();
    // LoadScenePlay clears this flag, so it has to be set after the call.
    SavedGame::continueRequested = true;
}

std::string MenuPlayScript::playSceneFor(int orientation, bool deviceUpright) {
    // Any value other than 0 and 2 gives landscape, however the device is held.
    const bool portrait = orientation == 2 || (orientation == 0 && deviceUpright);
    return portrait ? "Game-Portrait" : "Game-Landscape";
}

void MenuPlayScript::LoadScenePlay() {
    Log::info("Starting Game...");
    SavedGame::continueRequested = false;
    const std::string scene = playSceneFor(Settings::instance().getInt(Keys::orientation),
                                           Screen::isUpright(Screen::deviceOrientation()));
    const bool portrait = scene == "Game-Portrait";
    // Fixes the scene's orientation first, then hands over to autorotation limited to the two
    // directions that suit the scene.
    Screen::setOrientation(portrait ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft);
    Screen::autorotateToPortrait = portrait;
    Screen::autorotateToPortraitUpsideDown = portrait;
    Screen::autorotateToLandscapeLeft = !portrait;
    Screen::autorotateToLandscapeRight = !portrait;
    Screen::setOrientation(ScreenOrientation::AutoRotation);
    if (ScreenFader* fader = ScreenFader::Instance()) fader->FadeToScene(scene);
}

}  // namespace cascade
