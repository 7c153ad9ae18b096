#pragma once
// The lazy singleton for components that exist once and live across scene changes: the first active T in the
// loaded scenes, or a new object "(singleton) T" that survives scene changes. Once the managed component has
// been destroyed, Instance() answers null for the rest of the run (until Application::resetRunState, in
// tests). Like every class-level instance here, it is held by a Handle, which answers null once the component
// is gone; the frame loop is single-threaded, so nothing is locked.
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"

namespace cascade {

template <class T>
class Singleton : public Component {
public:
    static T* Instance() {
        if (applicationIsQuitting) return nullptr;
        if (!_instance) {
            std::vector<T*> found;
            for (SceneObject* root : {&SceneManager::sceneRoot(), &SceneManager::persistentRoot()})
                root->GetComponentsInChildren<T>(found);
            std::erase_if(found, [](T* t) { return !t->enabled; });
            _instance = found.empty() ? nullptr : found.front();
            if (found.size() > 1) return _instance.get();
            if (!_instance) {
                SceneObject& object =
                    SceneManager::persistentRoot().CreateChild("(singleton) " + std::string(T::className));
                _instance = &object.AddComponent<T>();
            }
        }
        return _instance.get();
    }

    void OnDestroy() override {
        static const bool resettable =
            (Application::onResetRunState([] { applicationIsQuitting = false; }), true);
        (void)resettable;
        applicationIsQuitting = true;
    }

    static inline bool applicationIsQuitting = false;

private:
    static inline Handle<T> _instance;
};

}  // namespace cascade
