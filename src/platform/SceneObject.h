#pragma once
// A named object of the scene tree: active flag, ordered children (sibling order = drawing order, later on
// top), a transform with a rectangle and anchors for UI layout, and owned components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace cascade {

// Rectangle layout relative to the parent's rectangle, as fractions of it (0..1): equal min and max anchors
// pin the object's pivot to one point of the parent; different ones stretch it. sizeDelta is added to the
// stretch.
struct RectLayout {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{0, 0};
};

class SceneObject : public Object {
public:
    explicit SceneObject(std::string name);
    ~SceneObject() override;

    std::string name;

    // ---- activity
    bool activeSelf() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    bool activeInHierarchy() const;

    // ---- hierarchy
    SceneObject* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    SceneObject* child(int index) const { return children_[static_cast<size_t>(index)].get(); }
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    // A new object appended as the last child (drawn on top of its siblings).
    SceneObject& CreateChild(std::string childName);
    // Moves this object under newParent (null: the root of the active scene) as its last child. With
    // worldPositionStays the world position, rotation and scale are kept; otherwise the local values are.
    void SetParent(SceneObject* newParent, bool worldPositionStays = true);
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // The first descendant (depth first, in sibling order) with this name, active or not.
    SceneObject* FindChild(std::string_view childName) const;
    bool isDescendantOf(const SceneObject* ancestor) const;

    // ---- transform
    Vec3 anchoredPosition;  // the pivot's offset from the anchor point, in the parent's units (z kept as
                            // given)
    float rotation = 0;     // degrees, counter-clockwise
    Vec3 localScale{1, 1, 1};
    RectLayout rect;

    Vec2 size() const;  // the rectangle's size in local units
    void setSize(Vec2 size);
    Rect localRect() const;  // the rectangle in local units, pivot at the origin
    Vec3 localPosition() const;
    Affine localMatrix() const;
    Affine worldMatrix() const;
    Vec3 position() const;
    void setPosition(Vec3 world);
    Vec3 lossyScale() const;
    // Does the world point lie inside this object's rectangle?
    bool containsWorldPoint(Vec2 world) const;

    // ---- components
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        attach(std::move(component));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (const auto& ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (const auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // ---- lifetime
    // Keeps this root object (and its subtree) when another scene is loaded.
    void DontDestroyOnLoad();
    bool survivesSceneChange() const;
    // Destroys the object (children first) at the end of the frame, or after a delay in game seconds.
    static void Destroy(SceneObject* object, float delay = 0);
    // Destroys one component at the end of the frame.
    static void Destroy(Component* component);
    bool isDestroying() const { return destroying_; }

    // The first active object with this name in the loaded scenes (the active scene, then the persistent
    // ones).
    static SceneObject* Find(std::string_view objectName);

    // Component creation steps (Awake) run at once, except inside an AwakeBatch, which runs them when it
    // ends: a template or a scene is built completely before its components wake up.
    class AwakeBatch {
    public:
        AwakeBatch();
        ~AwakeBatch();
        AwakeBatch(const AwakeBatch&) = delete;
        AwakeBatch& operator=(const AwakeBatch&) = delete;
    };

private:
    friend class SceneManager;
    void attach(std::unique_ptr<Component> component);
    std::unique_ptr<SceneObject> detach();
    void adopt(std::unique_ptr<SceneObject> child);
    void runDestroySteps();
    void removeComponent(Component* component);

    bool active_ = true;
    bool destroying_ = false;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace cascade
