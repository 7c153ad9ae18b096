#pragma once
// The lazy singleton for components that exist once and live across scene changes: the first active T in the
// loaded scenes, or a new object "(singleton) T" that survives scene changes. Once the managed component has
// been destroyed, Instance() answers null for the rest of the run.
#include <mutex>
#include <string>
#include <vector>

#include "platform/SceneManager.h"
#include "platform/SceneObject.h"

namespace cascade {

template <class T>
class Singleton : public Component {
public:
    static T* Instance() {
        if (applicationIsQuitting) return nullptr;
        std::lock_guard lock(mutex());
        if (!instance().get()) {
            std::vector<T*> found;
            for (SceneObject* root : {&SceneManager::sceneRoot(), &SceneManager::persistentRoot()})
                root->GetComponentsInChildren<T>(found);
            std::erase_if(found, [](T* t) { return !t->enabled; });
            instance() = found.empty() ? nullptr : found.front();
            if (found.size() > 1) return instance().get();
            if (!instance().get()) {
                SceneObject& object =
                    SceneManager::persistentRoot().CreateChild("(singleton) " + std::string(T::className));
                instance() = &object.AddComponent<T>();
            }
        }
        return instance().get();
    }

    void OnDestroy() override { applicationIsQuitting = true; }

    static inline bool applicationIsQuitting = false;

private:
    static Handle<T>& instance() {
        static Handle<T> handle;
        return handle;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
};

}  // namespace cascade
