// Drags through the real event system: what is carried, where it lands, and releases that miss the table.
#include <gtest/gtest.h>

#include <cmath>

#include "PlayTable.h"

namespace cascade::test {
namespace {

using Strings = std::vector<std::string>;

TEST(DragDrop, OntoEveryKindOfTarget) {
    struct Case {
        const char* what;
        TableSpec table;
        const char* dragged;
        const char* onto;  // an object: a card or a pile frame
        const char* pile;  // where the dragged card must end (null: it stays)
        Strings sounds;    // played from the drag start to the end
    };
    const Case cases[] = {
        {"onto a column's top card",
         {{"PileTable1", {"~0_2", "1_7"}}, {"PileTable2", {"2_8"}}},
         "1_7",
         "2_8",
         "PileTable2",
         {"pick", "drop_true"}},
        {"a king onto an empty column's frame",
         {{"PileTable1", {"~0_2", "3_13"}}},
         "3_13",
         "PileTable4",
         "PileTable4",
         {"pick", "drop_true"}},
        {"a queen onto an empty column's frame",
         {{"PileTable1", {"2_12"}}},
         "2_12",
         "PileTable4",
         nullptr,
         {"pick", "drop_false"}},
        {"an ace onto an empty foundation's frame",
         {{"PileTable6", {"2_1"}}},
         "2_1",
         "PileClub",
         "PileClub",
         {"pick", "suit", "win_score"}},
        {"a two onto its ace on a foundation",
         {{"PileTable6", {"2_2"}}, {"PileSpade", {"2_1"}}},
         "2_2",
         "2_1",
         "PileSpade",
         {"pick", "suit"}},
        {"a waste card onto a column",
         {{"PileWaste", {"0_4", "1_6"}}, {"PileTable7", {"3_7"}}},
         "1_6",
         "3_7",
         "PileTable7",
         {"pick", "drop_true"}},
        {"a foundation card back onto a column",
         {{"PileHeart", {"1_1", "1_2"}}, {"PileTable3", {"2_3"}}},
         "1_2",
         "2_3",
         "PileTable3",
         {"pick", "drop_true"}},
        {"onto the waste's top card",
         {{"PileTable1", {"1_7"}}, {"PileWaste", {"2_8"}}},
         "1_7",
         "2_8",
         nullptr,
         {"pick", "drop_false"}},
        {"onto the stock's top card",
         {{"PileTable1", {"1_7"}}},
         "1_7",
         "3_13",
         nullptr,
         {"pick", "drop_false"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayTable t(c.table);
        const Json before = t.state();
        const std::string from = [&] {
            for (const auto& [pile, cards] : before["piles"].items())
                for (const Json& card : cards)
                    if (card[0] == c.dragged) return pile;
            return std::string();
        }();
        ASSERT_TRUE(t.drag(c.dragged, c.onto));
        const Json s = t.state();
        const std::string landed = c.pile ? c.pile : from;
        EXPECT_EQ(s["piles"][landed].back()[0], c.dragged);
        EXPECT_EQ(PlayTable::strings(s["sounds"]), c.sounds);
        EXPECT_TRUE(s["dragPile"].empty());
        EXPECT_TRUE(s["borders"].empty());
        EXPECT_EQ(s["countDuplicateTableClick"], 0);
        if (!c.pile) {
            EXPECT_EQ(s["piles"], before["piles"]);
        }
        // Hits and shadows are back to normal: the card can be tapped again.
        t.settle();
        ASSERT_TRUE(t.tap(c.dragged));
        EXPECT_EQ(t.state()["dragPile"][0][0], c.dragged);
    }
}

TEST(DragDrop, ARunFollowsThePointerWithItsBottomCardUnderIt) {
    PlayTable t(TableSpec{{"PileTable3", {"~1_1", "0_12", "3_11", "1_10", "2_9"}}, {"PileTable6", {"1_12"}}});
    const Json grabbed = t.object("3_11");
    const double x = grabbed["position"][0], y = grabbed["position"][1];
    const double run[] = {t.object("1_10")["position"][1].get<double>() - y,
                          t.object("2_9")["position"][1].get<double>() - y};
    // Press on the strip of the jack that the cards above it leave uncovered.
    t.game.send({{"cmd", "pointer"}, {"phase", "down"}, {"x", x + 0.2}, {"y", y + 0.85}});
    t.game.send({{"cmd", "pointer"}, {"phase", "move"}, {"x", x + 1.7}, {"y", y - 1.1}});
    Json s = t.state();
    EXPECT_EQ(PlayTable::selection(s), (Strings{"3_11", "1_10", "2_9"}));
    EXPECT_EQ(PlayTable::strings(s["borders"]), (Strings{"3_11", "1_10", "2_9"}));
    EXPECT_EQ(PlayTable::strings(s["sounds"]), Strings{"pick"});
    // The bottom card's anchor sits exactly under the pointer (the grab point is not kept), at depth 0, and
    // the cards above it keep their offsets.
    const Json moved = t.object("3_11");
    EXPECT_NEAR(moved["position"][0].get<double>(), x + 1.7, 1e-3);
    EXPECT_NEAR(moved["position"][1].get<double>(), y - 1.1, 1e-3);
    EXPECT_NEAR(moved["position"][2].get<double>(), 0, 1e-6);
    EXPECT_NEAR(t.object("1_10")["position"][1].get<double>() - (y - 1.1), run[0], 1e-3);
    EXPECT_NEAR(t.object("2_9")["position"][1].get<double>() - (y - 1.1), run[1], 1e-3);
    EXPECT_EQ(t.object("2_9")["siblingIndex"].get<int>(), t.object("3_11")["siblingIndex"].get<int>() + 2);

    // Released over the other red queen: the run moves there, the first queen stays behind, face up.
    const Json queen = t.object("1_12");
    t.game.send(
        {{"cmd", "pointer"}, {"phase", "move"}, {"x", queen["position"][0]}, {"y", queen["position"][1]}});
    t.game.send(
        {{"cmd", "pointer"}, {"phase", "up"}, {"x", queen["position"][0]}, {"y", queen["position"][1]}});
    s = t.state();
    EXPECT_EQ(PlayTable::names(s, "PileTable6"), (Strings{"1_12", "3_11", "1_10", "2_9"}));
    EXPECT_EQ(PlayTable::names(s, "PileTable3"), (Strings{"~1_1", "0_12"}));
    EXPECT_EQ(PlayTable::strings(s["sounds"]), Strings{"drop_true"});
}

TEST(DragDrop, ReleasesOffTheTableSendTheCardsBack) {
    struct Case {
        const char* what;
        double x, y;  // world position of the release; NaN: over the named object
        const char* over;
        long dropFalse;
    };
    const Case cases[] = {
        {"over the felt", 0, -4.2, nullptr, 1},
        {"over the top bar", 0, 4.85, nullptr, 1},
        {"over the empty stock's frame", NAN, NAN, "PileDraw", 1},
        // The waste's frame shows no image and so takes no hits: its empty place is felt.
        {"over the empty waste's place", NAN, NAN, "PileWaste", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The spare cards lie face down on the last column, so the stock's and the waste's frames are bare.
        PlayTable t(TableSpec{{"PileTable2", {"~3_6", "0_9", "2_8"}}}, false, "playing", -1, "PileTable7");
        const Json before = t.state();
        double x = c.x, y = c.y;
        if (c.over) {
            const Json o = t.object(c.over);
            x = o["position"][0];
            y = o["position"][1];
        }
        ASSERT_TRUE(
            t.game.send({{"cmd", "drag_to"}, {"object", "0_9"}, {"x", x}, {"y", y}})["ok"].get<bool>());
        Json s = t.state();
        EXPECT_EQ(PlayTable::count(s["sounds"], "drop_false"), c.dropFalse);
        EXPECT_EQ(s["piles"], before["piles"]);
        EXPECT_TRUE(s["dragPile"].empty());
        t.settle();
        const Json frame = t.object("PileTable2"), nine = t.object("0_9");
        EXPECT_NEAR(nine["position"][0].get<double>(), frame["position"][0].get<double>(), 1e-3);
    }
}

TEST(DragDrop, DragsThatPickUpNothingAreCancelledAndKeepTheSelection) {
    // Draw three: the waste's lower cards show but cannot be picked up.
    PlayTable t(
        TableSpec{{"PileTable1", {"1_7"}}, {"PileTable2", {"2_8"}}, {"PileWaste", {"0_6", "2_11", "1_4"}}},
        true, "playing", 3);
    ASSERT_TRUE(t.tap("1_7"));
    const std::string stockTop = t.state()["piles"]["PileDraw"].back()[0];
    for (const std::string& from : {stockTop, std::string("PileTable5"), std::string("2_11")}) {
        SCOPED_TRACE(from);
        ASSERT_TRUE(t.drag(from, "2_8"));
        const Json s = t.state();
        EXPECT_EQ(PlayTable::selection(s), Strings{"1_7"});
        EXPECT_EQ(PlayTable::strings(s["borders"]), Strings{"1_7"});
        EXPECT_EQ(s["countDuplicateTableClick"], 1);
        EXPECT_TRUE(s["sounds"].empty());
        EXPECT_EQ(PlayTable::names(s, "PileWaste"), (Strings{"0_6", "2_11", "1_4"}));
    }
    // The selection is untouched: the next tap on the seven is its second tap.
    ASSERT_TRUE(t.tap("1_7"));
    const Json s = t.state();
    EXPECT_TRUE(s["dragPile"].empty());
    EXPECT_EQ(PlayTable::strings(s["sounds"]), Strings{"drop_false"});
}

TEST(DragDrop, ADragReleasedOverTheFaceDownCardItStartedOnIsNoTap) {
    PlayTable t(TableSpec{{"PileTable1", {"~0_5", "2_9"}}});
    const Json down = t.object("0_5");
    // The strip of the face-down card that the nine leaves uncovered.
    const double x = down["position"][0],
                 y = down["position"][1].get<double>() + down["worldSize"][1].get<double>() / 2 - 0.05;
    t.game.send({{"cmd", "pointer"}, {"phase", "down"}, {"x", x}, {"y", y}});
    t.game.send({{"cmd", "pointer"}, {"phase", "move"}, {"x", x + 1.5}, {"y", y - 1.5}});
    ASSERT_EQ(PlayTable::selection(t.state()), Strings{"2_9"});
    t.game.send({{"cmd", "pointer"}, {"phase", "move"}, {"x", x}, {"y", y}});
    t.game.send({{"cmd", "pointer"}, {"phase", "up"}, {"x", x}, {"y", y}});
    const Json s = t.state();
    // Dropped on its own column: refused, and nothing else.
    EXPECT_EQ(PlayTable::strings(s["sounds"]), Strings{"drop_false"});
    for (const Json& line : s["log"]) EXPECT_FALSE(line.get<std::string>().starts_with("Clicked: ")) << line;
    EXPECT_EQ(PlayTable::names(s, "PileTable1"), (Strings{"~0_5", "2_9"}));
    EXPECT_TRUE(s["dragPile"].empty());
    EXPECT_EQ(s["countDuplicateTableClick"], 0);
}

TEST(DragDrop, HeldCardsStayUnderThePointerWhenTheWindowIsResized) {
    PlayTable t(TableSpec{{"PileTable1", {"~0_2", "1_7"}}, {"PileTable2", {"2_8"}}});
    const Json seven = t.object("1_7");
    const double x = seven["position"][0].get<double>() + 1.5, y = seven["position"][1].get<double>() - 1;
    t.game.send(
        {{"cmd", "pointer"}, {"phase", "down"}, {"x", seven["position"][0]}, {"y", seven["position"][1]}});
    t.game.send({{"cmd", "pointer"}, {"phase", "move"}, {"x", x}, {"y", y}});
    ASSERT_NEAR(t.object("1_7")["position"][0].get<double>(), x, 1e-3);
    // 1280x720 to 960x720: ten world units tall either way (72 pixels a unit), and the screen's centre moves
    // 160 pixels to the left of the pointer's pixel, which now lies 160/72 units further right.
    ASSERT_TRUE(t.game.send({{"cmd", "resize"}, {"width", 960}, {"height", 720}})["ok"].get<bool>());
    t.settle();
    const Json held = t.object("1_7");
    EXPECT_NEAR(held["position"][0].get<double>(), x + 160.0 / 72, 1e-3);
    EXPECT_NEAR(held["position"][1].get<double>(), y, 1e-3);
    EXPECT_GT(held["siblingIndex"].get<int>(), t.object("2_8")["siblingIndex"].get<int>());
    // The drag goes on as before: released over the eight, the seven lands there.
    const Json eight = t.object("2_8");
    t.game.send(
        {{"cmd", "pointer"}, {"phase", "move"}, {"x", eight["position"][0]}, {"y", eight["position"][1]}});
    t.game.send(
        {{"cmd", "pointer"}, {"phase", "up"}, {"x", eight["position"][0]}, {"y", eight["position"][1]}});
    const Json s = t.state();
    EXPECT_EQ(PlayTable::names(s, "PileTable2"), (Strings{"2_8", "1_7"}));
    EXPECT_EQ(PlayTable::count(s["sounds"], "drop_true"), 1);
}

TEST(DragDrop, DuringTheDealADropChangesNothingAndTheCardGoesBack) {
    PlayTable t(TableSpec{{"PileTable1", {"1_7"}}, {"PileTable2", {"2_8"}}}, false, "begin");
    const Json before = t.state();
    ASSERT_TRUE(t.drag("1_7", "2_8"));
    const Json s = t.state();
    EXPECT_EQ(s["piles"], before["piles"]);
    EXPECT_EQ(PlayTable::strings(s["sounds"]), Strings{"pick"});
    // The deal ends, the table is laid out and the seven is back on its column.
    t.game.send({{"cmd", "arrange"},
                 {"piles", arrangeCommand({{"PileTable1", {"1_7"}}, {"PileTable2", {"2_8"}}})["piles"]},
                 {"state", "playing"}});
    t.settle();
    EXPECT_NEAR(t.object("1_7")["position"][0].get<double>(),
                t.object("PileTable1")["position"][0].get<double>(), 1e-3);
}

}  // namespace
}  // namespace cascade::test
