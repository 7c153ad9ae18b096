// The driver's "arrange": a table laid out at will, or a clear refusal that changes nothing.
#include <gtest/gtest.h>

#include <functional>

#include "PlayTable.h"

namespace cascade::test {
namespace {

// Arrange commands are checked from both sides. One test sends a good command spoiled in one place
// at a time and compares the table after the last of them, so a lasting change made by a refused
// layout shows. The other sends a valid layout and reads it back, first as piles and flags, then
// as positions and drawing order. Both start with a card selected, since a refused layout must
// leave the selection alone and an accepted one must clear it.
TEST(Arrange, BadTablesAreRefusedAndChangeNothing) {
    PlayTable t(TableSpec{{"PileTable1", {"1_7"}}});
    ASSERT_TRUE(t.tap("1_7"));
    const Json before = t.state();
    const Json good = arrangeCommand({{"PileTable2", {"2_8"}}});
    // Works on a copy of the good command, so the changes don't add up and each refusal is down to
    // one change.
    const auto with = [&](const std::function<void(Json&)>& change) {
        Json c = good;
        change(c);
        return c;
    };
    const Json bad[] = {
        with([](Json& c) { c.erase("piles"); }),
        with([](Json& c) { c["piles"] = Json::array(); }),
        with([](Json& c) { c.erase("state"); }),
        with([](Json& c) { c["state"] = "flying"; }),
        with([](Json& c) { c["cardsToDraw"] = 4; }),
        with([](Json& c) { c["cardsToDraw"] = "3"; }),
        with([](Json& c) { c["piles"]["PileDrag"] = Json::array(); }),
        with([](Json& c) { c["piles"]["PileTable9"] = Json::array(); }),
        with([](Json& c) { c["piles"]["PileTable2"] = "2_8"; }),
        with([](Json& c) {
            // The good command already places 2_8 here, so this one lists 53 cards.
            c["piles"]["PileTable2"].push_back(Json::array({"2_8", true}));
        }),                                                               // twice
        with([](Json& c) { c["piles"]["PileTable2"] = Json::array(); }),  // 51 cards
        with([](Json& c) {
            c["piles"]["PileTable2"][0] = Json::array({"4_1", true});
        }),  // no such card
        with([](Json& c) { c["piles"]["PileTable2"][0] = Json::array({"2_8"}); }),
        with([](Json& c) {
            // An entry is a name and a boolean flag; the number 1 must not pass for true.
            c["piles"]["PileTable2"][0] = Json::array({"2_8", 1});
        }),
        with([](Json& c) {
            c["piles"]["PileTable2"][0] = Json::array({2, true});
        }),
    };
    for (const Json& command : bad) {
        const Json answer = t.game.send(command);
        EXPECT_FALSE(answer["ok"].get<bool>()) << command.dump().substr(0, 200);
        // A missing "error" reads as the empty string, so a refusal without a reason fails too.
        EXPECT_FALSE(answer.value("error", "").empty());
    }
    const Json after = t.state();
    EXPECT_EQ(after["piles"], before["piles"]);
    EXPECT_EQ(after["dragPile"], before["dragPile"]);
    EXPECT_EQ(after["gameState"], before["gameState"]);
}

TEST(Arrange, LaysTheTableOutExactlyAndEndsTheSelection) {
    PlayTable t(TableSpec{{"PileTable1", {"1_7"}}});
    ASSERT_TRUE(t.tap("1_7"));
    // The ~ marks a face-down card and is no part of its object name, hence the plain "0_2" and
    // "3_9" further down.
    const TableSpec layout{{"PileTable3", {"~0_2", "~3_9", "2_13", "1_12"}},
                           {"PileWaste", {"0_5", "0_6", "0_7"}},
                           {"PileClub", {"3_1", "3_2"}}};
    Json command = arrangeCommand(layout, "pausing");
    command["cardsToDraw"] = 2;
    ASSERT_TRUE(t.game.send(command)["ok"].get<bool>());
    t.settle();
    const Json s = t.state();
    for (const auto& [pile, cards] : layout) EXPECT_EQ(PlayTable::names(s, pile), cards) << pile;
    // The layout names 4 + 3 + 2 = 9 cards; the other 43 go to the stock, 1_7 among them.
    EXPECT_EQ(s["piles"]["PileDraw"].size(), 52u - 9u);
    EXPECT_TRUE(s["piles"]["PileTable1"].empty());
    EXPECT_TRUE(s["dragPile"].empty());
    EXPECT_TRUE(s["borders"].empty());
    EXPECT_EQ(s["countDuplicateTableClick"], 0);
    EXPECT_EQ(s["gameState"], "pausing");
    EXPECT_EQ(s["CardsToDraw"], 2);
    // Laid out: a column cascades down from its frame, upper cards drawn over lower ones.
    const Json frame = t.object("PileTable3");
    // Starting at the frame's height and at -1 lets the first card lie right on the frame with any
    // index from 0 up.
    double y = frame["position"][1];
    int order = -1;
    for (const char* name : {"0_2", "3_9", "2_13", "1_12"}) {
        const Json o = t.object(name);
        EXPECT_NEAR(o["position"][0].get<double>(), frame["position"][0].get<double>(), 1e-3) << name;
        EXPECT_LE(o["position"][1].get<double>(), y + 1e-3) << name;
        EXPECT_GT(o["siblingIndex"].get<int>(), order) << name;
        y = o["position"][1];
        order = o["siblingIndex"];
    }
    // The two fanned waste cards lie apart, the top one in front.
    EXPECT_NE(t.object("0_7")["position"][0], t.object("0_6")["position"][0]);
    EXPECT_GT(t.object("0_7")["siblingIndex"].get<int>(), t.object("0_6")["siblingIndex"].get<int>());
}

}  // namespace
}  // namespace cascade::test
