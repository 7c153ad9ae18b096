#include "shell/LoadingFirst.h"

#include "platform/Log.h"
#include "platform/Settings.h"
#include "shell/SettingsKeys.h"

namespace cascade {

void LoadingFirst::Init4FirstRun() {
    Settings& settings = Settings::instance();
    settings.setInt(Keys::drawCards, 0);
    settings.setBool(Keys::sound, true);
    settings.setBool(Keys::endAnimation, true);
    settings.save();
}

void LoadingFirst::runFirstTimeSetup() {
    Settings& settings = Settings::instance();
    if (settings.getBool(Keys::play_again)) {
        Log::info("Hello Play Again True!");
        return;
    }
    Log::info("Hello Play Again False!");
    Init4FirstRun();
    settings.setBool(Keys::play_again, true);
    settings.save();
}

}  // namespace cascade
