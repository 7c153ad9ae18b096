#pragma once
// In-process play scene for unit tests: the real scenes, templates and engine, headless and silent, with a
// fresh settings file and the run-wide state at its start-up values (Application::resetRunState) per test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/Card.h"
#include "game/GameScript.h"
#include "game/Pile.h"
#include "platform/Engine.h"

namespace cascade::test {

class TableFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Loads a scene (the play scene by default) and runs its first frame.
    void load(const std::string& scene = "Game-Landscape");
    // Runs frames of 1/60 s for this long.
    void run(double seconds);
    void frame(float dt = 1.f / 60.f) { Engine::instance().frame(dt, dt); }
    // Loads the play scene and waits for the deal to end.
    void dealt(const std::string& scene = "Game-Landscape");
    GameScript& game() { return *GameScript::instance; }
    // Sound names played since the last call.
    std::vector<std::string> sounds();
    Card* card(int suit, int rank);

    std::filesystem::path dir_;
};

}  // namespace cascade::test
