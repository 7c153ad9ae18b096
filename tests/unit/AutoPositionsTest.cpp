#include <gtest/gtest.h>

#include "TableFixture.h"
#include "platform/GridLayout.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "shell/AutoPositions.h"

namespace cascade::test {
namespace {

using AutoPositionsTest = TableFixture;

// A grid of four cells in a row holding four children, the given child being Get2.
void layOut(int get2Index) {
    SceneObject& grid = SceneManager::sceneRoot().CreateChild("Grid");
    grid.setSize({400, 100});
    auto& layout = grid.AddComponent<GridLayout>();
    layout.cellSize = {100, 100};
    std::vector<SceneObject*> children;
    children.reserve(4);
    for (int i = 0; i < 4; ++i) children.push_back(&grid.CreateChild("Cell" + std::to_string(i)));
    SceneObject::AwakeBatch batch;  // fields set before the helper's creation step runs, as in a template
    auto& helper = grid.AddComponent<AutoPositions>();
    helper.Get2 = &children[static_cast<size_t>(get2Index)]->AddComponent<LayoutElement>();
}  // the batch ends here: the helper's creation step runs

std::vector<float> positionsOf(const std::string& gridName) {
    std::vector<float> xs;
    for (const auto& ch : SceneObject::Find(gridName)->children()) xs.push_back(ch->anchoredPosition.x);
    return xs;
}

TEST_F(AutoPositionsTest, LastChildAsGet2KeepsTheSinglePassLayout) {
    load("Menu");
    layOut(3);
    EXPECT_EQ(positionsOf("Grid"), (std::vector<float>{50, 150, 250, 350}));
    EXPECT_FALSE(SceneObject::Find("Grid")->GetComponent<GridLayout>()->enabled);
}

TEST_F(AutoPositionsTest, EarlierGet2KeepsItsCellWhileTheOthersCloseUp) {
    load("Menu");
    layOut(1);
    // Get2 (child 1) keeps cell 1; children 2 and 3 take cells 1 and 2, so one of them shares Get2's cell.
    EXPECT_EQ(positionsOf("Grid"), (std::vector<float>{50, 150, 150, 250}));
    // The grid is off: a later frame moves nothing.
    frame();
    EXPECT_EQ(positionsOf("Grid"), (std::vector<float>{50, 150, 150, 250}));
}

}  // namespace
}  // namespace cascade::test
