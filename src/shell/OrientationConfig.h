#pragma once
// The orientation button: cycles automatic, landscape and portrait, applies the choice to the screen at once,
// stores it ("orientation" 0, 1, 2), and shows it as a word and an icon.
#include <memory>

#include "platform/Component.h"

namespace cascade {

class Image;
class Text;
class Texture;

class OrientationConfig : public Component {
public:
    Text* OrientationText = nullptr;
    Image* Icon = nullptr;
    std::shared_ptr<Texture> AutoSprite, LandscapeSprite, PortraitSprite;

    // Re-applies the stored choice (an unknown value applies nothing), then shows it.
    void Awake() override;
    void Switch();
    void AutoRotate();
    void AutoRotateLandscape();
    void AutoRotatePortrait();
    void SetText();
};

}  // namespace cascade
