#pragma once
// The menu: the update offer when a newer version is known, and the play and continue buttons, which pick the
// landscape or the portrait play scene from the orientation choice and the way the device is held.
#include <string>

#include "platform/Component.h"

namespace cascade {

class MenuPlayScript : public Component {
public:
    static constexpr int SoVanBaiChoUpdate = 20;  // games between update offers after a cancel

    void Start() override { CheckNewVersion(); }

    // Offers the update when the stored newest version ("nowVersionAndroid") is above the app's own.
    void CheckNewVersion();
    void LoadScenePlay();
    // Opens the play scene on the kept game (the continue button, shown while SavedGame::exists()).
    void ContinueGame();
    // The play scene for an orientation choice (0 automatic, 1 landscape, 2 portrait) and the device's pose.
    static std::string playSceneFor(int orientation, bool deviceUpright);
};

}  // namespace cascade
