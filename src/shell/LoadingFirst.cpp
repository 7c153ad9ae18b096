#include "shell/LoadingFirst.h"

#include "common/SettingsKeys.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "shell/Links.h"

namespace cascade {

void LoadingFirst::Awake() {
    requestLocation();
    InitBackend();
    Settings& settings = Settings::instance();
    const bool firstRun = !settings.getBool(Keys::play_again);
    Log::info(firstRun ? "Hello Play Again False!" : "Hello Play Again True!");
    // The policy panel comes back at each creation of the menu until the player has closed it once, so a
    // first run that ends before then still gets it read.
    if (Policy_obj) {
        const bool showPolicy = !settings.getBool(Keys::policyClosed);
        Policy_obj->SetActive(showPolicy);
        if (showPolicy && Input_Name) Input_Name->SetActive(false);
    }
    if (!firstRun) return;
    Init4FirstRun();
    settings.setBool(Keys::play_again, true);
    settings.save();
}

// TODO(online): the location lookup (LocationFromIP.RequestLocation) runs here as a routine of this component
// once the online layer lands; until then the stored location stays as it is.
void LoadingFirst::requestLocation() {}

// TODO(online): BackendManager.PlayerAuthentication with the start-up follow-up (SavePlayer, refreshing a
// shown leaderboard, then CheckUpdateVersion) as its success action, ReAuthentication false. Until the online
// layer lands the sign-in does not happen, which is what a start-up without network looks like.
void LoadingFirst::InitBackend() {}

void LoadingFirst::Init4FirstRun() {
    Settings& settings = Settings::instance();
    settings.setInt(Keys::drawCards, Keys::drawCardsDefault);
    settings.setBool(Keys::sound, Keys::soundDefault);
    settings.setBool(Keys::endAnimation, Keys::endAnimationDefault);
    settings.save();
}

void LoadingFirst::openPolicy() {
    Log::info("Policy clicked!");
    Application::OpenURL(Links::privacyPolicy);
}

void LoadingFirst::closePolicy() {
    Settings& settings = Settings::instance();
    settings.setBool(Keys::policyClosed, true);
    settings.save();
    if (Policy_obj) Policy_obj->SetActive(false);
    if (Input_Name) Input_Name->SetActive(true);
}

}  // namespace cascade
