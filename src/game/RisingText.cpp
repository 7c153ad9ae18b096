#include "game/RisingText.h"

#include <algorithm>
#include <vector>

#include "platform/Camera.h"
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

namespace {

// The world box that the text of this object takes with its pivot at the given point: the rectangle's
// height, and about 0.72 font sizes a letter of width (bold digits and signs) from its left edge (the text is
// left-aligned).
Rect boxAt(const SceneObject& object, Vec3 at, size_t letters, float fontSize) {
    const Rect local = object.localRect();
    const Vec3 scale = object.lossyScale();
    const float width = std::min(local.w, static_cast<float>(letters) * 0.72f * fontSize) * scale.x;
    return {at.x + local.x * scale.x, at.y + local.y * scale.y, width, local.h * scale.y};
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace

Vec3 RisingText::clearPlace(const SceneObject& object, Vec3 wanted, const std::string& value) {
    const auto fontSizeOf = [](const RisingText& rising) {
        return rising.text() ? rising.text()->fontSize : 0.f;
    };
    const RisingText* own = object.GetComponent<RisingText>();
    const float fontSize = own ? fontSizeOf(*own) : 0.f;
    std::vector<RisingText*> alive;
    SceneManager::sceneRoot().GetComponentsInChildren<RisingText>(alive);
    std::vector<Rect> taken;
    for (const RisingText* other : alive) {
        const SceneObject& o = other->gameObject();
        if (&o == &object || !other->text()) continue;
        taken.push_back(boxAt(o, o.position(), other->text()->text.size(), fontSizeOf(*other)));
    }
    const Rect view = Camera::main().worldRect();
    Vec3 at = wanted;
    // Inside the screen from side to side (a column at the edge would push its text out).
    const Rect wantedBox = boxAt(object, at, value.size(), fontSize);
    at.x +=
        std::max(0.f, view.x - wantedBox.x) - std::max(0.f, wantedBox.x + wantedBox.w - (view.x + view.w));
    // Texts all rise at one speed, so one placed clear of the others stays clear. Try the wanted place, then
    // a line higher, a line lower, two lines higher and so on, leaving out places above the screen's top.
    const float line = wantedBox.h;
    const auto clear = [&](float y) {
        const Rect box = boxAt(object, {at.x, y, at.z}, value.size(), fontSize);
        return std::none_of(taken.begin(), taken.end(), [&](const Rect& r) { return overlaps(box, r); });
    };
    for (size_t step = 0; step <= 4 * taken.size(); ++step) {
        // step 1, 2, 3, 4 ... gives k = 1, -1, 2, -2 ...
        const size_t lines = (step + 1) / 2;
        const float k = step % 2 == 1 ? static_cast<float>(lines) : -static_cast<float>(lines);
        const float y = wanted.y + k * line;
        if (step > 0 && wantedBox.y + wantedBox.h + k * line > view.y + view.h) continue;
        if (clear(y)) {
            at.y = y;
            break;
        }
    }
    return at;
}

RisingText* RisingText::Show(const std::string& value, Vec3 worldPosition) {
    SceneObject* object = Templates::Instantiate("Prefabs/risingText");
    if (!object) return nullptr;
    object->setPosition(clearPlace(*object, worldPosition, value));
    auto* rising = object->GetComponent<RisingText>();
    if (Text* t = rising ? rising->text() : nullptr) {
        t->text = value;
        t->color = rising->color;
    }
    return rising;
}

}  // namespace cascade
