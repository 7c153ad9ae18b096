#pragma once
// A floating score text: rises one world unit a second and fades out over two seconds, then destroys itself.
// The orthographic camera never turns, so facing the viewer means staying upright.
#include <string>

#include "platform/Component.h"
#include "platform/Math.h"

namespace cascade {

class SceneObject;
class Text;

class RisingText : public Component {
public:
    Vec3 crds_delta{0, 1, 0};  // world movement per second
    float alpha = 1;
    float life_loss = 0.5f;  // opacity lost per second
    Color color{1, 1, 1, 1};

    void Awake() override;
    void Update() override;
    // The text element the scorers set.
    Text* text() const;
    // Another colour than the template's (the text fades from it).
    void setColor(Color c);

    // A new floating text from "Prefabs/risingText" at a world position, moved into the screen when it would
    // stick out at a side, and above or below the texts alive there that it would cover (several scores at
    // once stay apart); null when the template is missing.
    static RisingText* Show(const std::string& value, Vec3 worldPosition);

private:
    // The place nearest to wanted, inside the screen's sides, where the object showing value covers no other
    // floating text.
    static Vec3 clearPlace(const SceneObject& object, Vec3 wanted, const std::string& value);
};

}  // namespace cascade
