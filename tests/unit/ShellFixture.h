#pragma once
// In-process shell tests: the real scenes and engine (TableFixture), with quit requests only recorded.
#include <string>

#include "TableFixture.h"
#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"

namespace cascade::test {

class ShellFixture : public TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        Application::endsOnQuit = false;  // quits are recorded only, as under the driver
    }

    // The named object of the loaded scenes, active or not.
    static SceneObject* object(const std::string& name) {
        for (SceneObject* root : {&SceneManager::sceneRoot(), &SceneManager::persistentRoot()})
            if (SceneObject* o = root->FindChild(name)) return o;
        return nullptr;
    }
    // Runs a button's actions as a click does.
    static void press(const std::string& name) {
        SceneObject* o = object(name);
        ASSERT_NE(o, nullptr) << name;
        ASSERT_NE(o->GetComponent<Button>(), nullptr) << name;
        o->GetComponent<Button>()->Invoke();
    }
    static bool shown(const std::string& name) {
        SceneObject* o = object(name);
        return o != nullptr && o->activeInHierarchy();
    }
};

}  // namespace cascade::test
