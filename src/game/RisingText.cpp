#include "game/RisingText.h"

#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace cascade {

void RisingText::Awake() {
    alpha = 1;
    crds_delta = {0, 1, 0};
    life_loss = 0.5f;
}

Text* RisingText::text() const {
    return gameObject().GetComponent<Text>();
}

void RisingText::setColor(Color c) {
    color = c;
    if (Text* t = text()) t->color = c.withAlpha(alpha);
}

void RisingText::Update() {
    SceneObject& object = gameObject();
    object.setPosition(object.position() + crds_delta * Time::deltaTime);
    alpha -= Time::deltaTime * life_loss;
    if (Text* t = text()) t->color = color.withAlpha(alpha);
    if (alpha <= 0) {
        SceneObject::Destroy(&object);
        return;
    }
    object.rotation = 0;
}

RisingText* RisingText::Show(const std::string& value, Vec3 worldPosition) {
    SceneObject* object = Templates::Instantiate("Prefabs/risingText");
    if (!object) return nullptr;
    object->setPosition(worldPosition);
    auto* rising = object->GetComponent<RisingText>();
    if (Text* t = rising ? rising->text() : nullptr) {
        t->text = value;
        t->color = rising->color;
    }
    return rising;
}

}  // namespace cascade
