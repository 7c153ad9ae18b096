#include "shell/LoadingFirst.h"

#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "shell/Links.h"
#include "shell/OnlineStartup.h"
#include "shell/SettingsKeys.h"

namespace cascade {

void LoadingFirst::Awake() {
    requestLocation();
    InitBackend();
    Settings& settings = Settings::instance();
    if (settings.getBool(Keys::play_again)) {
        Log::info("Hello Play Again True!");
        if (Policy_obj) Policy_obj->SetActive(false);
        return;
    }
    Log::info("Hello Play Again False!");
    if (Policy_obj) {
        Policy_obj->SetActive(true);
        if (Input_Name) Input_Name->SetActive(false);
    }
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
    settings.setInt(Keys::drawCards, 0);
    settings.setBool(Keys::sound, true);
    settings.setBool(Keys::endAnimation, true);
    settings.save();
}

void LoadingFirst::openPolicy() {
    Log::info("Policy clicked!");
    Application::OpenURL(Links::privacyPolicy);
}

void LoadingFirst::closePolicy() {
    if (Policy_obj) Policy_obj->SetActive(false);
    if (Input_Name) Input_Name->SetActive(true);
}

}  // namespace cascade
