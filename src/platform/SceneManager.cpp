/*
 * Keeps two object trees, one emptied and rebuilt at each scene load and one that loads leave
 * alone. Load requests and deferred destruction are only recorded during the frame; endOfFrame
 * destroys what is due, then builds the requested scene. Immediate and requested loads share one
 * replacement path, which reuses the same root object. Templates work apart from scenes: their
 * builders fill new child objects, which are tracked by handle so that dead ones can be dropped.
 */
#include "platform/SceneManager.h"

#include <map>
#include <utility>

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

namespace cascade {

struct SceneManager::State {
    std::vector<std::string> order;
    std::map<std::string, Builder> builders;
    std::unique_ptr<SceneObject> sceneRoot = std::make_unique<SceneObject>("(scene)");
    std::unique_ptr<SceneObject> persistentRoot = std::make_unique<SceneObject>("(persistent)");
    std::string active;
    // Empty while no load is pending; a second request in the same frame overwrites the first.
    std::string requested;
    struct PendingDestroy {
        ObjectId id;
        double at;
    };
    std::vector<PendingDestroy> destroyQueue;
};

SceneManager::State& SceneManager::state() {
    static State s;
    return s;
}

void SceneManager::registerScene(const std::string& name, Builder builder) {
    State& s = state();
    // Registering a known name again swaps its builder but keeps its index: A, B, A leaves the
    // order A, B.
    if (!s.builders.count(name)) s.order.push_back(name);
    s.builders[name] = std::move(builder);
}

const std::vector<std::string>& SceneManager::buildOrder() {
    return state().order;
}

int SceneManager::sceneIndex(const std::string& name) {
    const auto& order = state().order;
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == name) return static_cast<int>(i);
    return -1;
}

bool SceneManager::LoadScene(const std::string& name) {
    if (sceneIndex(name) < 0) {
        Log::error("Scene not found: " + name);
        return false;
    }
    state().requested = name;
    return true;
}

bool SceneManager::LoadScene(int buildIndex) {
    const auto& order = state().order;
    if (buildIndex < 0 || buildIndex >= static_cast<int>(order.size())) {
        Log::error("Scene index out of range: " + std::to_string(buildIndex));
        return false;
    }
    return LoadScene(order[static_cast<size_t>(buildIndex)]);
}

bool SceneManager::loadImmediately(const std::string& name) {
    if (sceneIndex(name) < 0) {
        Log::error("Scene not found: " + name);
        return false;
    }
    // A load requested earlier stays pending and still replaces this scene at the next endOfFrame.
    replaceScene(name);
    return true;
}

const std::string& SceneManager::activeSceneName() {
    return state().active;
}
int SceneManager::activeSceneIndex() {
    return sceneIndex(state().active);
}
SceneObject& SceneManager::sceneRoot() {
    return *state().sceneRoot;
}
SceneObject& SceneManager::persistentRoot() {
    return *state().persistentRoot;
}

void SceneManager::queueDestroy(ObjectId object, double atTime) {
    state().destroyQueue.push_back({object, atTime});
}

// A null target fails both casts, so a queued id that no longer finds an object does nothing.
void SceneManager::destroyNow(Object* target) {
    if (auto* object = dynamic_cast<SceneObject*>(target)) {
        if (!object->parent()) return;  // a root of the scene tree itself
        // The destruction steps run while the subtree is still attached and whole; detaching first
        // would free it before they could.
        object->runDestroySteps();
        object->detach();  // the returned owner goes out of scope here: the subtree is freed
    } else if (auto* component = dynamic_cast<Component*>(target)) {
        component->StopAllCoroutines();
        component->OnDestroy();
        component->gameObject().removeComponent(component);
    }
}

void SceneManager::endOfFrame() {
    State& s = state();
    // Destruction steps may queue more destruction; those run in the same pass when due.
    for (size_t i = 0; i < s.destroyQueue.size(); ++i) {
        if (s.destroyQueue[i].at > Time::time + 1e-9) continue;
        const ObjectId id = s.destroyQueue[i].id;
        // The id is copied out and cleared before the call; the cleared id marks the entry for the
        // sweep below, while entries not yet due keep theirs.
        s.destroyQueue[i].id = {};
        destroyNow(Object::find(id));
    }
    std::erase_if(s.destroyQueue, [](const State::PendingDestroy& p) { return !p.id.valid(); });
    if (!s.requested.empty()) {
        // The request is taken out before the load, so a LoadScene call made while the new scene
        // is built is kept for the next endOfFrame.
        const std::string name = std::exchange(s.requested, {});
        replaceScene(name);
    }
}

void SceneManager::replaceScene(const std::string& name) {
    State& s = state();
    SceneObject& root = *s.sceneRoot;
    root.runDestroySteps();
    while (root.childCount() > 0) root.child(root.childCount() - 1)->detach();
    // The root outlives its children and is filled again, so its mark must not stay set.
    root.destroying_ = false;
    s.active = name;
    Log::info("Load scene: " + name);
    {
        SceneObject::AwakeBatch batch;
        // Callers must have checked the name: indexing the map with an unknown one would insert an
        // empty builder, and calling that throws.
        s.builders[name](root);
    }
}

void SceneManager::shutdown() {
    State& s = state();
    for (SceneObject* root : {s.sceneRoot.get(), s.persistentRoot.get()}) {
        root->runDestroySteps();
        while (root->childCount() > 0) root->child(root->childCount() - 1)->detach();
        root->destroying_ = false;
    }
    // Cleared after both trees are gone, since destruction steps may queue more. Registered scenes
    // and templates stay, so a scene can be loaded again.
    s.destroyQueue.clear();
    s.requested.clear();
    s.active.clear();
}

// ---- templates

namespace {
std::map<std::string, Templates::Builder>& templateBuilders() {
    static std::map<std::string, Templates::Builder> builders;
    return builders;
}
}  // namespace

void Templates::registerTemplate(const std::string& path, Builder builder) {
    templateBuilders()[path] = std::move(builder);
}
bool Templates::has(const std::string& path) {
    return templateBuilders().count(path) > 0;
}

namespace {
std::vector<std::pair<std::string, Handle<SceneObject>>>& instances() {
    static std::vector<std::pair<std::string, Handle<SceneObject>>> list;
    return list;
}
}  // namespace

std::vector<Templates::Instance> Templates::liveInstances() {
    auto& list = instances();
    // Dead entries are removed from the shared list itself, which is why Instantiate can call this
    // just to shrink it.
    std::erase_if(list, [](const auto& entry) { return !entry.second; });
    std::vector<Instance> out;
    out.reserve(list.size());
    for (const auto& [path, handle] : list) out.push_back({path, handle.get()});
    return out;
}

SceneObject* Templates::Instantiate(const std::string& path, SceneObject* parent) {
    auto it = templateBuilders().find(path);
    if (it == templateBuilders().end()) {
        Log::error("Template not found: " + path);
        return nullptr;
    }
    if (!parent) parent = &SceneManager::sceneRoot();
    const auto slash = path.find_last_of('/');
    // "Prefabs/Card" names the object "Card"; a path without a slash is used whole.
    SceneObject& object = parent->CreateChild(slash == std::string::npos ? path : path.substr(slash + 1));
    SceneObject::AwakeBatch batch;
    it->second(object);
    // The sweep below waits for a multiple of 256 above 256: at 512 entries with 500 dead it
    // leaves 12, while at 300 nothing is swept.
    auto& list = instances();
    // Forget the dead now and then, so a long session does not grow the list.
    if (list.size() > 256 && list.size() % 256 == 0) liveInstances();
    list.emplace_back(path, &object);
    return &object;
}

}  // namespace cascade
