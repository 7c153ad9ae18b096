/*
 * Returns the stored id, or takes the platform's and stores it, so later calls give the same text
 * even if the platform's identifier changes.
 */
#include "online/DeviceUniqueIdentifier.h"

#include "common/SettingsKeys.h"
#include "platform/Application.h"
#include "platform/Settings.h"

namespace cascade {

std::string DeviceUniqueIdentifier::SinhId() {
    Settings& settings = Settings::instance();
    std::string id = settings.getString(Keys::uniqueId);
    if (id.empty()) {
        id = Application::deviceUniqueIdentifier();
        settings.setString(Keys::uniqueId, id);
        settings.save();
    }
    return id;
}

}  // namespace cascade
