#pragma once
// In-process shell tests: the real scenes and engine (TableFixture), with the shell's run-wide state (the
// fader's singleton, recorded links and quit requests, screen orientation) back at its start-up values.
#include <string>

#include "TableFixture.h"
#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/Screen.h"
#include "shell/ScreenFader.h"

namespace cascade::test {

class ShellFixture : public TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        ScreenFader::applicationIsQuitting = false;
        Application::resetRecords();
        Application::endsOnQuit = false;
        Engine::instance().quitRequested = false;
        Screen::reset();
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
        return o && o->activeInHierarchy();
    }
};

}  // namespace cascade::test
