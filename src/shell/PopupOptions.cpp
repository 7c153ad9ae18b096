/*
 * Keeps three controls and the stored settings in step. Awake copies the stored values into the
 * controls, and listen connects each control to the method that writes its new value back and
 * saves it. The controls are set from outside, and one that is null is skipped in both places.
 */
#include "shell/PopupOptions.h"

#include "common/SettingsKeys.h"
#include "platform/Application.h"
#include "platform/Dropdown.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/Toggle.h"
#include "shell/Links.h"

namespace cascade {

void PopupOptions::listen() {
    // The controls may outlive this component, so each listener holds a Handle and drops the
    // change once the Handle answers null.
    const Handle<PopupOptions> self(this);
    if (DrawCards)
        DrawCards->AddListener([self](int v) {
            if (self) self->DropDownCards(v);
        });
    if (Sound)
        Sound->AddListener([self](bool b) {
            if (self) self->ToggleSound(b);
        });
    if (EndAnimation)
        EndAnimation->AddListener([self](bool b) {
            if (self) self->ToggleEndAnimation(b);
        });
}

void PopupOptions::Awake() {
    gameObject().SetAsLastSibling();
    gameObject().SetActive(false);
    const Settings& settings = Settings::instance();
    // The game draws three cards for any stored value but 0, so the list shows entry 1 for all of them.
    if (DrawCards) DrawCards->setValue(settings.getInt(Keys::drawCards, Keys::drawCardsDefault) != 0 ? 1 : 0);
    if (Sound) Sound->setIsOn(settings.getBool(Keys::sound, Keys::soundDefault));
    if (EndAnimation) EndAnimation->setIsOn(settings.getBool(Keys::endAnimation, Keys::endAnimationDefault));
}

void PopupOptions::DropDownCards(int value) {
    Settings& settings = Settings::instance();
    // The stored number is the list's entry, not a count of cards: choosing draw three stores 1.
    settings.setInt(Keys::drawCards, value);
    settings.save();
}

void PopupOptions::ToggleSound(bool b) {
    Settings& settings = Settings::instance();
    settings.setBool(Keys::sound, b);
    settings.save();
}

void PopupOptions::ToggleEndAnimation(bool b) {
    Settings& settings = Settings::instance();
    settings.setBool(Keys::endAnimation, b);
    settings.save();
}

void PopupOptions::OpenFeedback() {
    Application::OpenURL(Links::feedbackForm);
}

}  // namespace cascade
