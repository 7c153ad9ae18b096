#pragma once
// The menu scene's start-up controller. Each time the menu is created it starts the location lookup and the
// backend sign-in, then checks for the first run: a fresh installation writes its defaults at once. The
// privacy-policy panel shows at each creation of the menu until it has been closed once; its close button
// leads on to the nickname panel.
#include "platform/Component.h"
#include "platform/Object.h"

namespace cascade {

class SceneObject;

class LoadingFirst : public Component {
public:
    SceneObject* Policy_obj = nullptr;  // may be left unassigned: the menu then skips the panel
    SceneObject* Input_Name = nullptr;

    void Awake() override;

    // Starts the backend sign-in; on success the start-up follow-up uploads the player record and asks for
    // the version data.
    void InitBackend();
    // The defaults of a fresh installation: draw one card, sound on, win animations on; saved at once.
    static void Init4FirstRun();
    // The policy panel's link button: opens the privacy-policy page.
    void openPolicy();
    // The policy panel's close button: stores that it was closed, hides it and asks for a nickname next.
    void closePolicy();

private:
    void requestLocation();
};

}  // namespace cascade
