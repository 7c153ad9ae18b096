/*
 * Builds and maintains the scene tree, computes anchored transforms through it and controls when
 * components wake and run their destroy steps. An object owns its children and components, while
 * parent_ is a plain back pointer that adopt and detach keep in step with the parent's list.
 * Nothing in a transform is cached: sizes and matrices are worked out up the parent chain at each
 * call. Attached components wake at once or when the outermost AwakeBatch ends, and Destroy only
 * queues an id with SceneManager.
 */
#include "platform/SceneObject.h"

#include <algorithm>

#include "platform/SceneManager.h"
#include "platform/Time.h"

namespace cascade {
namespace {

// Counts the open AwakeBatch objects. Batches nest, and only the end of the outermost one flushes.
int awakeBatchDepth = 0;
std::vector<Handle<Component>> pendingAwake;

void wake(Component& component);

void flushAwake() {
    // Awake may add components or instantiate templates. The list is taken out before it is worked through,
    // so a batch that ends inside an Awake step wakes only its own components, at once, and nothing twice.
    while (!pendingAwake.empty()) {
        std::vector<Handle<Component>> batch;
        // Awake may append to pendingAwake, which could reallocate it, so the loop runs over a
        // separate vector.
        batch.swap(pendingAwake);
        for (const Handle<Component>& handle : batch)
            if (Component* c = handle.get()) wake(*c);
    }
}

SceneObject* findActive(const SceneObject& root, std::string_view name) {
    for (const auto& ch : root.children()) {
        // An inactive child hides its whole subtree from the search. The root passed in is tested
        // for neither flag nor name.
        if (!ch->activeSelf()) continue;
        if (ch->name == name) return ch.get();
        if (SceneObject* found = findActive(*ch, name)) return found;
    }
    return nullptr;
}

}  // namespace

bool Component::isActiveAndEnabled() const {
    return enabled && owner_ != nullptr && owner_->activeInHierarchy();
}

SceneObject::AwakeBatch::AwakeBatch() {
    ++awakeBatchDepth;
}
SceneObject::AwakeBatch::~AwakeBatch() {
    // The depth is already 0 while the flush runs, so a component added by an Awake step wakes
    // immediately unless a new batch is open.
    if (--awakeBatchDepth == 0) flushAwake();
}

SceneObject::SceneObject(std::string objectName) : name(std::move(objectName)) {}

SceneObject::~SceneObject() {
    // Children go before this object's own components. Implicit destruction would do the opposite,
    // as components_ is declared last.
    children_.clear();
    components_.clear();
}

bool SceneObject::activeInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

SceneObject& SceneObject::CreateChild(std::string childName) {
    auto child = std::make_unique<SceneObject>(std::move(childName));
    SceneObject& ref = *child;
    adopt(std::move(child));
    return ref;
}

// The child must already be out of its former parent's list; adopt does not look for it there.
void SceneObject::adopt(std::unique_ptr<SceneObject> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
}

std::unique_ptr<SceneObject> SceneObject::detach() {
    if (!parent_) return nullptr;
    auto& siblings = parent_->children_;
    auto it =
        std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
    // Ownership is taken out before the erase, which would otherwise destroy this object.
    std::unique_ptr<SceneObject> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    return self;
}

void SceneObject::SetParent(SceneObject* newParent, bool worldPositionStays) {
    if (!newParent) newParent = &SceneManager::sceneRoot();
    // Moving an object under itself or a descendant would make a cycle, and a parentless object
    // has no list to be taken from; these calls change nothing.
    if (newParent == this || newParent->isDescendantOf(this) || !parent_) return;
    // Both values depend on the ancestors, so they are read before the parent changes.
    const Affine world = worldMatrix();
    const float worldZ = position().z;
    auto self = detach();
    newParent->adopt(std::move(self));
    if (!worldPositionStays) return;
    // Express the old world transform in the new parent's space.
    const Affine local = newParent->worldMatrix().inverse() * world;
    rotation = local.rotationDegrees();
    const float det = local.a * local.d - local.b * local.c;
    localScale.x = local.scaleX();
    localScale.y = det < 0 ? -local.scaleY() : local.scaleY();
    // anchoredPosition is measured from anchors in the new parent's rectangle, so it is recomputed
    // here. rect stays as it was, so a stretched object takes its size from the new parent.
    setPosition({world.tx, world.ty, worldZ});
}

int SceneObject::GetSiblingIndex() const {
    if (!parent_) return 0;
    const auto& siblings = parent_->children_;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return 0;
}

void SceneObject::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    const int from = GetSiblingIndex();
    const int to = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    if (from == to) return;
    auto self = std::move(siblings[static_cast<size_t>(from)]);
    siblings.erase(siblings.begin() + from);
    // The target counts positions after the removal: moving A to 2 in A B C D leaves B C D, then
    // gives B C A D.
    siblings.insert(siblings.begin() + to, std::move(self));
}

void SceneObject::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(parent_->childCount() - 1);
}

SceneObject* SceneObject::FindChild(std::string_view childName) const {
    for (const auto& ch : children_) {
        if (ch->name == childName) return ch.get();
        if (SceneObject* found = ch->FindChild(childName)) return found;
    }
    return nullptr;
}

bool SceneObject::isDescendantOf(const SceneObject* ancestor) const {
    for (const SceneObject* o = parent_; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

// ---- transform

namespace {
struct ParentFrame {
    Vec2 min;
    Vec2 size;
};
ParentFrame parentFrame(const SceneObject* parent) {
    if (!parent) return {};
    const Rect r = parent->localRect();
    return {{r.x, r.y}, {r.w, r.h}};
}
}  // namespace

Vec2 SceneObject::size() const {
    const ParentFrame p = parentFrame(parent_);
    // With a parent 200 wide, anchors 0 and 1 and a sizeDelta of -20 give 180; equal anchors leave
    // just sizeDelta.
    return {p.size.x * (rect.anchorMax.x - rect.anchorMin.x) + rect.sizeDelta.x,
            p.size.y * (rect.anchorMax.y - rect.anchorMin.y) + rect.sizeDelta.y};
}

void SceneObject::setSize(Vec2 s) {
    const ParentFrame p = parentFrame(parent_);
    // Solves size() for sizeDelta, so a stretched object still follows later changes of its
    // parent's size.
    rect.sizeDelta = {s.x - p.size.x * (rect.anchorMax.x - rect.anchorMin.x),
                      s.y - p.size.y * (rect.anchorMax.y - rect.anchorMin.y)};
}

Rect SceneObject::localRect() const {
    const Vec2 s = size();
    return {-rect.pivot.x * s.x, -rect.pivot.y * s.y, s.x, s.y};
}

Vec3 SceneObject::localPosition() const {
    const ParentFrame p = parentFrame(parent_);
    // A parent 200 wide with a centred pivot starts at -100. Anchors 0 and 1 span -100 to 100, and
    // a pivot of 0.25 puts the reference point at -50, to which anchoredPosition is added.
    const float ax0 = p.min.x + rect.anchorMin.x * p.size.x, ax1 = p.min.x + rect.anchorMax.x * p.size.x;
    const float ay0 = p.min.y + rect.anchorMin.y * p.size.y, ay1 = p.min.y + rect.anchorMax.y * p.size.y;
    return {ax0 + (ax1 - ax0) * rect.pivot.x + anchoredPosition.x,
            ay0 + (ay1 - ay0) * rect.pivot.y + anchoredPosition.y, anchoredPosition.z};
}

Affine SceneObject::localMatrix() const {
    const Vec3 p = localPosition();
    return Affine::trs({p.x, p.y}, rotation, {localScale.x, localScale.y});
}

Affine SceneObject::worldMatrix() const {
    Affine m = localMatrix();
    // Each ancestor multiplies from the left, nearest first, so a point passes through this
    // object's own matrix before its parents'.
    for (const SceneObject* o = parent_; o; o = o->parent_) m = o->localMatrix() * m;
    return m;
}

Vec3 SceneObject::position() const {
    const Affine m = worldMatrix();
    float z = anchoredPosition.z;
    // Depth is a plain sum along the chain, untouched by rotation or scale.
    for (const SceneObject* o = parent_; o; o = o->parent_) z += o->anchoredPosition.z;
    return {m.tx, m.ty, z};
}

void SceneObject::setPosition(Vec3 world) {
    const Affine parentWorld = parent_ ? parent_->worldMatrix() : Affine{};
    const Vec2 local = parentWorld.inverse().apply({world.x, world.y});
    float parentZ = 0;
    for (const SceneObject* o = parent_; o; o = o->parent_) parentZ += o->anchoredPosition.z;
    const Vec3 current = localPosition();
    // Adding the difference keeps the anchor's share out of the stored value: with the anchor at
    // 30 and an offset of 5, a target of 50 adds 15, giving 20.
    anchoredPosition.x += local.x - current.x;
    anchoredPosition.y += local.y - current.y;
    anchoredPosition.z = world.z - parentZ;
}

Vec3 SceneObject::lossyScale() const {
    const Affine m = worldMatrix();
    return {m.scaleX(), m.scaleY(), 1};
}

bool SceneObject::containsWorldPoint(Vec2 world) const {
    // In local space the rectangle is axis-aligned, so a rotated object needs no special case.
    const Vec2 local = worldMatrix().inverse().apply(world);
    return localRect().contains(local);
}

// ---- components

namespace {
void wake(Component& component) {
    component.Awake();
}
}  // namespace

void SceneObject::attach(std::unique_ptr<Component> component) {
    // The owner is set before Awake can run, so that step can already use its object.
    component->owner_ = this;
    Component& ref = *component;
    components_.push_back(std::move(component));
    if (awakeBatchDepth > 0) {
        pendingAwake.emplace_back(&ref);
    } else {
        ref.Awake();
    }
}

void SceneObject::removeComponent(Component* component) {
    std::erase_if(components_, [component](const auto& c) { return c.get() == component; });
}

// ---- lifetime

void SceneObject::DontDestroyOnLoad() {
    SceneObject* root = this;
    // Climbs to the top-level object, so a call on a nested child moves the whole tree it belongs
    // to.
    while (root->parent_ && root->parent_ != &SceneManager::sceneRoot() &&
           root->parent_ != &SceneManager::persistentRoot())
        root = root->parent_;
    if (root->parent_ == &SceneManager::persistentRoot()) return;
    auto self = root->detach();
    if (self) SceneManager::persistentRoot().adopt(std::move(self));
}

bool SceneObject::survivesSceneChange() const {
    return isDescendantOf(&SceneManager::persistentRoot());
}

void SceneObject::Destroy(SceneObject* object, float delay) {
    if (!object) return;
    // The id is queued instead of the pointer, with the game time at which it falls due.
    SceneManager::queueDestroy(object->id(), Time::time + delay);
}

void SceneObject::Destroy(Component* component) {
    if (!component) return;
    SceneManager::queueDestroy(component->id(), Time::time);
}

void SceneObject::runDestroySteps() {
    // The flag is set before the children's steps run, so their OnDestroy can already see it on
    // this object. Nothing is freed here.
    destroying_ = true;
    for (const auto& ch : children_) ch->runDestroySteps();
    for (const auto& c : components_) {
        c->StopAllCoroutines();
        c->OnDestroy();
    }
}

SceneObject* SceneObject::Find(std::string_view objectName) {
    if (SceneObject* o = findActive(SceneManager::sceneRoot(), objectName)) return o;
    return findActive(SceneManager::persistentRoot(), objectName);
}

}  // namespace cascade
