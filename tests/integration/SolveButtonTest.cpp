// The auto-complete button through the driver: on the stock's place, inside a card's size, in every window.
#include <gtest/gtest.h>

#include <cmath>

#include "PlayTable.h"

namespace cascade::test {
namespace {

// Each window size gets its own driver process. A table with no card left in the stock brings the
// button up, and its place and size are then compared with the stock and a card, before and after
// a resize.
TEST(SolveButton, SitsCentredOnTheStockAndIsNoLargerThanACard) {
    for (const char* size : {"1280x720", "720x1280", "1024x600"}) {
        SCOPED_TRACE(size);
        // Wrapping in std::string compares the text; two char pointers would compare addresses.
        const bool portrait = std::string(size) == "720x1280";
        DriverProcess game(
            {"--seed", "3", "--scene", portrait ? "Game-Portrait" : "Game-Landscape", "--size", size});
        // 60 frames of 0.1 s give the opening deal 6 s to end before the table is rearranged.
        game.send({{"cmd", "frames"}, {"n", 60}, {"dt", 0.1}});
        TableSpec layout;
        // Kings go first and i runs from 0 to 51, so ranks fall within each pile: PileTable1 takes
        // 0_13 (i = 0), 3_12 (i = 7), 2_10 (i = 14).
        for (int rank = 13, i = 0; rank >= 1; --rank)
            for (int suit = 0; suit < 4; ++suit, ++i)
                layout["PileTable" + std::to_string(i % 7 + 1)].push_back(std::to_string(suit) + "_" +
                                                                          std::to_string(rank));
        ASSERT_TRUE(game.send(arrangeCommand(layout))["ok"].get<bool>());
        game.send({{"cmd", "frames"}, {"n", 2}, {"dt", 0.2}});
        ASSERT_TRUE(game.state()["ButtonSolve"].get<bool>());
        // Reads all three objects anew on each call, so the second call measures the resized
        // layout.
        const auto check = [&] {
            const Json button = game.send({{"cmd", "object"}, {"name", "ButtonSolve"}});
            const Json stock = game.send({{"cmd", "object"}, {"name", "PileDraw"}});
            const Json card = game.send({{"cmd", "object"}, {"name", "0_1"}});
            EXPECT_NEAR(button["position"][0].get<float>(), stock["position"][0].get<float>(), 1e-3);
            EXPECT_NEAR(button["position"][1].get<float>(), stock["position"][1].get<float>(), 1e-3);
            EXPECT_LE(button["worldSize"][0].get<float>(), card["worldSize"][0].get<float>());
            EXPECT_LE(button["worldSize"][1].get<float>(), card["worldSize"][1].get<float>());
        };
        check();
        // And after the window changes size.
        game.send({{"cmd", "resize"}, {"width", portrait ? 600 : 1600}, {"height", portrait ? 1200 : 720}});
        game.send({{"cmd", "frames"}, {"n", 2}});
        check();
    }
}

}  // namespace
}  // namespace cascade::test
