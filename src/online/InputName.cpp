/*
 * Asks for a nickname only while none is stored. Waking hides the panel if a name exists;
 * confirming either shows the note or stores the name, hides the panel and starts the upload.
 */
#include "online/InputName.h"

#include "common/SettingsKeys.h"
#include "online/BackendManager.h"
#include "platform/InputField.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/Text.h"

namespace cascade {

void InputName::Awake() {
    if (!Settings::instance().getString(Keys::playerName).empty()) gameObject().SetActive(false);
    gameObject().SetAsLastSibling();
    if (Note) Note->gameObject().SetActive(false);
}

void InputName::ChangeNickName() {
    const std::string name = InputFieldName ? InputFieldName->text() : std::string();
    if (name.empty()) {
        if (Note) {
            Note->text = "Please let us know your nickname!";
            Note->gameObject().SetActive(true);
        }
        // Nothing is stored for an empty input, so the panel stays open for another try.
        return;
    }
    Settings& settings = Settings::instance();
    settings.setString(Keys::playerName, name);
    settings.save();
    gameObject().SetActive(false);
    if (BackendManager* manager = BackendManager::Instance()) manager->SavePlayer({}, {});
}

}  // namespace cascade
