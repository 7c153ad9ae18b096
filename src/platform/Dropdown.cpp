/*
 * Keeps a selected index in step with a caption and builds the option list afresh on each opening,
 * as a canvas of its own under the scene root. A click on the control leads to Show, and the
 * buttons made there lead back to Hide and setValue through a handle that is tested first, because
 * the list does not hang under the control. list_ doubles as the open or closed state, so it is
 * set on opening and cleared by Hide.
 */
#include "platform/Dropdown.h"

#include <algorithm>

#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Image.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"

namespace cascade {
namespace {

// The canvas the object is drawn on: its root's canvas.
const Canvas* rootCanvas(const SceneObject& object) {
    // The walk stops one level below the two shared roots. The result is null when that top object
    // has no Canvas; Show then leaves the new canvas's own reference resolution alone.
    const SceneObject* o = &object;
    while (o->parent() && o->parent() != &SceneManager::sceneRoot() &&
           o->parent() != &SceneManager::persistentRoot())
        o = o->parent();
    return o->GetComponent<Canvas>();
}

void stretch(SceneObject& object) {
    object.rect = {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}};
    object.anchoredPosition = {};
}

}  // namespace

// The comparison comes after clamping: with three options and value 2, setValue(9) clamps to 2 and
// no listener runs.
void Dropdown::setValue(int index) {
    const int before = value_;
    SetValueWithoutNotify(index);
    if (value_ == before) return;
    // A listener may add or remove listeners, or destroy this dropdown, so the loop runs over a
    // copy and tests self before each call. A nested setValue makes the remaining listeners hear
    // the newer value_.
    const auto snapshot = listeners_;
    const Handle<Dropdown> self(this);
    for (const auto& l : snapshot) {
        if (!self) return;
        l.call(value_);
    }
}

void Dropdown::SetValueWithoutNotify(int index) {
    // The empty case is split off because std::clamp requires its upper bound not to be below the
    // lower one, and here it would be -1.
    value_ = options.empty() ? 0 : std::clamp(index, 0, static_cast<int>(options.size()) - 1);
    refresh();
}

Dropdown::ListenerId Dropdown::AddListener(std::function<void(int)> listener) {
    listeners_.push_back({nextId_, std::move(listener)});
    return nextId_++;
}

void Dropdown::RemoveListener(ListenerId id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void Dropdown::refresh() {
    // With no options the test fails and the caption keeps its text.
    if (captionText && value_ < static_cast<int>(options.size()))
        captionText->text = options[static_cast<size_t>(value_)];
}

void Dropdown::OnPointerClick(PointerEvent&) {
    if (interactable && gameObject().activeInHierarchy() && !isExpanded()) Show();
}

void Dropdown::Update() {
    // The list is placed for one window size; a resize closes it rather than leave it adrift.
    if (isExpanded() && !(Camera::main().screenSize == openedFor_)) Hide();
}

void Dropdown::Show() {
    if (isExpanded() || options.empty()) return;
    const Camera& camera = Camera::main();
    openedFor_ = camera.screenSize;
    SceneObject& root = SceneManager::sceneRoot().CreateChild(gameObject().name + " List");
    list_ = &root;
    auto& canvas = root.AddComponent<Canvas>();
    // Sharing the control's reference resolution gives itemHeight and fontSize the same canvas
    // units as the control's own canvas.
    if (const Canvas* own = rootCanvas(gameObject())) canvas.referenceResolution = own->referenceResolution;
    canvas.sortingOrder = listSortingOrder;
    canvas.fitTo(camera);

    const Handle<Dropdown> self(this);
    // Created before the panel, so the panel and its items lie in front of it and win the hit
    // test.
    SceneObject& blocker = root.CreateChild("Blocker");
    stretch(blocker);
    blocker.AddComponent<Image>().color = blockerColor;
    blocker.AddComponent<Button>().AddListener([self] {
        if (self) self->Hide();
    });

    // The panel hangs below the control, or stands above it when there is no room below.
    const float worldPerUnit = root.lossyScale().x;
    // The control and the list are on different canvases, so its width goes through world units:
    // 200 units at scale 0.02 are 4 world units, or 400 list units at scale 0.01.
    const Affine world = gameObject().worldMatrix();
    const Rect r = gameObject().localRect();
    const float width = (r.w * gameObject().lossyScale().x) / worldPerUnit;
    const float padding = listSliceBorder > 0 ? 14.f : 4.f;
    const float height = itemHeight * static_cast<float>(options.size()) + 2 * padding;
    const Vec2 below = world.apply({r.x + r.w / 2, r.y});
    const Vec2 above = world.apply({r.x + r.w / 2, r.y + r.h});
    // Only the room below is measured; the list goes above whenever its lower end would pass the
    // bottom of the camera's view.
    const bool opensDown = below.y - height * worldPerUnit >= camera.worldRect().y;

    SceneObject& panel = root.CreateChild("Panel");
    auto& panelImage = panel.AddComponent<Image>();
    panelImage.sprite = listSprite;
    panelImage.color = listColor;
    if (listSliceBorder > 0) panelImage.setSliced(listSliceBorder, 0.5f);
    // The pivot is the edge that touches the control, so the panel grows away from it.
    panel.rect = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, opensDown ? 1.f : 0.f}, {width, height}};
    const Vec2 at = opensDown ? below : above;
    panel.setPosition({at.x, at.y, 0});

    for (size_t i = 0; i < options.size(); ++i) {
        SceneObject& item = panel.CreateChild("Item " + std::to_string(i));
        // Offsets run down from the panel's top edge: with padding 14 and height 64, item 1 starts
        // at -78.
        const float top = -padding - itemHeight * static_cast<float>(i);
        item.rect = {{0, 1}, {1, 1}, {0.5f, 1}, {-2 * padding, itemHeight}};
        item.anchoredPosition = {0, top, 0};
        const bool selected = static_cast<int>(i) == value_;
        item.AddComponent<Image>().color = selected ? selectedItemColor : itemColor;
        SceneObject& label = item.CreateChild("Label");
        stretch(label);
        label.rect.sizeDelta = {-32, 0};
        auto& text = label.AddComponent<Text>();
        text.text = options[i];
        text.fontSize = fontSize;
        text.color = itemTextColor;
        text.bold = selected;
        text.alignment = TextAnchor::MiddleLeft;
        text.wrap = false;
        const int index = static_cast<int>(i);
        // Hiding before selecting means listeners find the list closed and may open it again.
        item.AddComponent<Button>().AddListener([self, index] {
            if (!self) return;
            self->Hide();
            self->setValue(index);
        });
    }
}

void Dropdown::Hide() {
    if (SceneObject* open = list_.get()) SceneObject::Destroy(open);
    list_.reset();
}

}  // namespace cascade
