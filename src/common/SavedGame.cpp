#include "common/SavedGame.h"

#include "common/SettingsKeys.h"
#include "platform/Settings.h"

namespace cascade::SavedGame {

bool exists() {
    return Settings::instance().hasKey(Keys::savedGame);
}

void discard() {
    Settings& settings = Settings::instance();
    for (const Settings::Entry& entry : settings.entries())
        if (entry.key == Keys::savedGame || entry.key.starts_with(Keys::savedGameStepPrefix))
            settings.deleteKey(entry.key);
    // The same save writes what the caller changed with it (the game's statistics row, the total score).
    settings.save();
}

std::string stepKey(int index) {
    return Keys::savedGameStepPrefix + std::to_string(index);
}

}  // namespace cascade::SavedGame
