#include "shell/LoadingFirst.h"

#include "common/SettingsKeys.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "shell/Links.h"
#include "shell/OnlineStartup.h"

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

void LoadingFirst::requestLocation() {
    if (OnlineStartup* online = OnlineStartup::current) StartCoroutine(online->RequestLocation());
}

// The start-up follow-up runs only after a successful sign-in: the player record, then the version data
// (used by the version check of the next menu).
void LoadingFirst::InitBackend() {
    OnlineStartup* online = OnlineStartup::current;
    if (!online) return;
    online->PlayerAuthentication([] {
        if (OnlineStartup* now = OnlineStartup::current) {
            now->SavePlayer({});
            now->CheckUpdateVersion();
        }
    });
}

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
