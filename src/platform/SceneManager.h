#pragma once
// Scenes by name and build order; loading replaces the active scene at the end of the frame, keeping the
// objects marked to survive scene changes. Also the end-of-frame queue of deferred destruction.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"

namespace cascade {

class SceneObject;

class SceneManager {
public:
    using Builder = std::function<void(SceneObject& root)>;

    // Registers a scene; the order of registration is the build order.
    static void registerScene(const std::string& name, Builder builder);
    static const std::vector<std::string>& buildOrder();
    static int sceneIndex(const std::string& name);  // -1 when unknown

    // Asks for a scene to replace the active one at the end of the frame; false for an unknown scene.
    static bool LoadScene(const std::string& name);
    static bool LoadScene(int buildIndex);
    // Builds a scene at once (start-up and tests); the previous scene is destroyed first.
    static bool loadImmediately(const std::string& name);
    static const std::string& activeSceneName();
    static int activeSceneIndex();

    // The roots: the active scene's objects and the objects that survive scene changes.
    static SceneObject& sceneRoot();
    static SceneObject& persistentRoot();

    // End of frame: deferred destruction that is due, then a requested scene load.
    static void endOfFrame();
    static void queueDestroy(ObjectId object, double atTime);
    // Destroys everything, the persistent objects included (app exit and tests).
    static void shutdown();

private:
    struct State;
    static State& state();
    static void replaceScene(const std::string& name);
    static void destroyNow(Object* target);
};

// Templates: builders registered under resource paths ("Prefabs/Card"); Instantiate makes a new object.
class Templates {
public:
    using Builder = std::function<void(SceneObject& object)>;
    static void registerTemplate(const std::string& path, Builder builder);
    static bool has(const std::string& path);
    // A new object built from the template, as the last child of parent (null: the active scene's root),
    // named after the template's last path part; null (and a log line) for an unknown path.
    static SceneObject* Instantiate(const std::string& path, SceneObject* parent = nullptr);

    struct Instance {
        std::string path;
        SceneObject* object;
    };
    // The objects made from templates that are still alive, oldest first, with their template paths.
    static std::vector<Instance> liveInstances();
};

}  // namespace cascade
