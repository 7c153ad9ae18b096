/*
 * Checks how a managed singleton is found, created and given up. The first request looks for a
 * component in the scene and creates an object of its own only if there is none; that object
 * outlives scene changes. Once it has been destroyed, requests answer null until the run state is
 * reset.
 */
#include <gtest/gtest.h>

#include "TableFixture.h"
#include "platform/Application.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "shell/Singleton.h"

namespace cascade::test {
namespace {

// Each test uses its own type: the quitting flag is per type and resets only with the run state.
template <int N>
struct Managed : Singleton<Managed<N>> {
    // Becomes part of the created object's name. It is the same for every N, so a search by that
    // name would find an object created for any of these types.
    static constexpr const char* className = "Managed";
};

using SingletonTest = TableFixture;

TEST_F(SingletonTest, CreatesOnceAndSurvivesSceneChanges) {
    load("Menu");
    Managed<1>* first = Managed<1>::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name, "(singleton) Managed");
    EXPECT_EQ(Managed<1>::Instance(), first);
    load("Menu");
    EXPECT_EQ(Managed<1>::Instance(), first);
}

TEST_F(SingletonTest, FindsOneInTheSceneAndCreatesNothing) {
    load("Menu");
    auto& inScene = SceneManager::sceneRoot().CreateChild("Holder").AddComponent<Managed<2>>();
    EXPECT_EQ(Managed<2>::Instance(), &inScene);
    // The name belongs only to objects the singleton creates itself, so finding none shows that
    // the scene's own component was used.
    EXPECT_EQ(SceneObject::Find("(singleton) Managed"), nullptr);
    EXPECT_FALSE(inScene.gameObject().survivesSceneChange());
}

TEST_F(SingletonTest, WithTwoInTheSceneReturnsOneOfThem) {
    load("Menu");
    auto& a = SceneManager::sceneRoot().CreateChild("A").AddComponent<Managed<3>>();
    auto& b = SceneManager::sceneRoot().CreateChild("B").AddComponent<Managed<3>>();
    Managed<3>* found = Managed<3>::Instance();
    EXPECT_TRUE(found == &a || found == &b);
    EXPECT_EQ(SceneObject::Find("(singleton) Managed"), nullptr);
}

TEST_F(SingletonTest, AnswersNullAfterTheManagedOneIsDestroyed) {
    load("Menu");
    Managed<4>* first = Managed<4>::Instance();
    SceneObject::Destroy(&first->gameObject());
    // Lets a frame pass so that the destruction has taken effect before the next request.
    frame();
    // Even a live component in the scene does not bring the answer back.
    SceneManager::sceneRoot().CreateChild("Late").AddComponent<Managed<4>>();
    EXPECT_EQ(Managed<4>::Instance(), nullptr);
}

TEST_F(SingletonTest, TheRunStateResetLetsTestsStartAgain) {
    load("Menu");
    SceneObject::Destroy(&Managed<5>::Instance()->gameObject());
    frame();
    ASSERT_EQ(Managed<5>::Instance(), nullptr);
    Application::resetRunState();
    Managed<5>* again = Managed<5>::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->gameObject().name, "(singleton) Managed");
}

}  // namespace
}  // namespace cascade::test
