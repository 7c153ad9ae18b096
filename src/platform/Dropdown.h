#pragma once
// A drop-down list: shows the selected option's text; a click opens the option list over everything (on its
// own canvas, above a backdrop that closes it), and a click on an option selects it and closes the list.
// Listeners hear every change of the selected index.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace cascade {

class SceneObject;
class Text;
class Texture;

class Dropdown : public Component {
public:
    Dropdown() { listensTo(kPointerClick); }

    std::vector<std::string> options;
    Text* captionText = nullptr;  // shows the selected option
    bool interactable = true;

    // Look of the open list (set by the scene).
    std::shared_ptr<Texture> listSprite;
    float listSliceBorder = 0;
    Color listColor{1, 1, 1, 1};
    // The layer under the open list that dims everything behind it and closes the list when tapped.
    Color blockerColor{0, 0, 0, 0.2f};
    Color itemColor{0, 0, 0, 0};
    Color selectedItemColor{0.9f, 0.85f, 0.6f, 1};
    Color itemTextColor{0.1f, 0.1f, 0.1f, 1};
    float itemHeight = 64;  // canvas units
    float fontSize = 26;
    int listSortingOrder = 800;

    int value() const { return value_; }
    // Selects an option (clamped to the list); listeners run when the index changed.
    void setValue(int index);
    void SetValueWithoutNotify(int index);

    using ListenerId = int;
    ListenerId AddListener(std::function<void(int)> listener);
    void RemoveListener(ListenerId id);
    void RemoveAllListeners() { listeners_.clear(); }

    void Show();
    void Hide();
    bool isExpanded() const { return static_cast<bool>(list_); }
    // The open list's root object (its items are "Item 0", "Item 1", ...), or null.
    SceneObject* list() const { return list_.get(); }

    void Awake() override { refresh(); }
    void Start() override { refresh(); }
    void Update() override;
    void OnPointerClick(PointerEvent&) override;
    void OnDestroy() override { Hide(); }

private:
    void refresh();
    struct Listener {
        ListenerId id;
        std::function<void(int)> call;
    };
    std::vector<Listener> listeners_;
    ListenerId nextId_ = 1;
    int value_ = 0;
    Handle<SceneObject> list_;
    Vec2 openedFor_;
};

}  // namespace cascade
