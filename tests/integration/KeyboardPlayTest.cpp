// Keyboard play in a game process: the focus ring moved by the arrows and Tab, Enter and Space selecting and
// moving, F to a foundation, D drawing and recycling, a game won by keys alone, and keys ignored outside
// play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DriverProcess.h"
#include "PlayTable.h"

namespace cascade::test {
namespace {

using Strings = std::vector<std::string>;

Json press(PlayTable& t, const std::string& key) {
    Json answer = t.game.send({{"cmd", "key"}, {"key", key}});
    EXPECT_EQ(answer["ok"], true) << key;
    t.settle();
    return t.state();
}

Strings run(int suit, int from, int to) {
    Strings cards;
    for (int rank = from; rank <= to; ++rank)
        cards.push_back(std::to_string(suit) + "_" + std::to_string(rank));
    return cards;
}

// Every foundation but the diamonds one card short of its king: a queen on a face-down king, a king alone, a
// king in the waste and the last king in the stock.
TableSpec nearlyWon() {
    return {{"PileDiamond", run(0, 1, 11)}, {"PileHeart", run(1, 1, 12)},      {"PileSpade", run(2, 1, 12)},
            {"PileClub", run(3, 1, 12)},    {"PileTable1", {"~1_13", "0_12"}}, {"PileTable2", {"2_13"}},
            {"PileWaste", {"3_13"}}};
}

TEST(KeyboardPlay, WinsAGameByKeysAloneWithTheSoundsAndScoresOfTaps) {
    PlayTable t(nearlyWon());
    Json s = t.state();
    EXPECT_TRUE(s["focus"].is_null());  // no ring before a key
    const int64_t score = s["ScoreSum"].get<int64_t>();

    s = press(t, "right");  // the first key shows the ring where the focus is: the first column's top card
    EXPECT_EQ(s["focus"], "0_12");
    s = press(t, "enter");
    EXPECT_EQ(PlayTable::selection(s), Strings{"0_12"});
    EXPECT_EQ(PlayTable::count(s["sounds"], "pick"), 1);
    s = press(t, "right");
    EXPECT_EQ(s["focus"], "2_13");
    s = press(t, "enter");  // the queen onto the king
    EXPECT_EQ(PlayTable::names(s, "PileTable2"), (Strings{"2_13", "0_12"}));
    EXPECT_EQ(PlayTable::count(s["sounds"], "drop_true"), 1);
    EXPECT_TRUE(s["dragPile"].empty());
    s = press(t, "left");
    EXPECT_EQ(s["focus"], "1_13");
    s = press(t, "space");  // turns the king up, with its points
    EXPECT_EQ(PlayTable::names(s, "PileTable1"), Strings{"1_13"});
    EXPECT_GT(s["ScoreSum"].get<int64_t>(), score);
    s = press(t, "f");
    EXPECT_EQ(s["piles"]["PileHeart"].size(), 13u);
    EXPECT_EQ(PlayTable::count(s["sounds"], "suit"), 1);
    EXPECT_EQ(s["focus"], "PileTable1");  // the empty column's frame

    press(t, "right");
    press(t, "f");
    s = press(t, "f");
    EXPECT_EQ(s["piles"]["PileDiamond"].size(), 12u);
    EXPECT_EQ(s["piles"]["PileSpade"].size(), 13u);

    s = press(t, "d");
    EXPECT_EQ(PlayTable::names(s, "PileWaste"), (Strings{"3_13", "0_13"}));
    press(t, "shift+tab");
    s = press(t, "shift+tab");
    EXPECT_EQ(s["focus"], "0_13");
    press(t, "f");
    s = press(t, "f");
    EXPECT_EQ(s["gameState"], "gamewon");
    EXPECT_EQ(s["piles"]["PileClub"].size(), 13u);
    EXPECT_TRUE(s["focus"].is_null());  // the ring goes with the win
    EXPECT_EQ(s["undoSteps"], 8);  // the move, the turn-up, five foundation moves and the draw: a step each
}

TEST(KeyboardPlay, FocusMovesAlongTheRowsAndColumnsAndWraps) {
    PlayTable t({{"PileTable1", {"~0_9", "2_8", "1_7", "3_6"}}, {"PileTable7", {"0_1"}}});
    press(t, "tab");
    struct Case {
        const char* key;
        const char* focus;
    };
    const Case cases[] = {
        {"up", "1_7"},  // up the column's face-up cards
        {"up", "2_8"},         {"down", "1_7"},
        {"down", "3_6"},       {"left", "0_1"},  // the columns wrap: from the first to the seventh
        {"right", "3_6"},                        // and back
        {"tab", "PileTable2"},  // Tab goes through the piles in turn, an empty one by its frame
        {"shift+tab", "3_6"},
    };
    for (const Case& c : cases) EXPECT_EQ(press(t, c.key)["focus"], c.focus) << c.key;

    // Past the top card a column leads on to the pile above it, and from there back down onto the column's
    // lowest face-up card.
    Json s = press(t, "down");
    const std::string above = s["focus"];
    EXPECT_TRUE(above == "PileDraw" || above == "PileWaste" || s["piles"]["PileDraw"].back()[0] == above)
        << above;
    EXPECT_EQ(press(t, "down")["focus"], "2_8");

    // Shift+Tab from the stock wraps to the last foundation; the top row wraps at both ends.
    t.game.send({{"cmd", "tap_at"}, {"x", 0}, {"y", -20}});  // off the table
    t.settle();
    s = t.state();
    EXPECT_TRUE(s["focus"].is_null());  // a pointer hides the ring
    press(t, "tab");                    // shows it again where it was: the first column
    for (int i = 0; i < 9; ++i) press(t, "tab");
    s = press(t, "tab");
    EXPECT_EQ(s["focus"], "PileClub");
    s = press(t, "tab");
    const std::string stock = s["focus"];
    EXPECT_EQ(stock, s["piles"]["PileDraw"].back()[0].get<std::string>());
    EXPECT_EQ(press(t, "shift+tab")["focus"], "PileClub");
    const std::string afterClub = press(t, "right")["focus"];
    const std::string beforeStock = press(t, "left")["focus"];
    EXPECT_EQ(beforeStock, "PileClub");
    EXPECT_NE(afterClub, "PileClub");
}

TEST(KeyboardPlay, EnterSelectsMovesAndDeselectsFAndDWorkLikeTaps) {
    PlayTable t(
        {{"PileTable1", {"2_8"}}, {"PileTable2", {"1_7"}}, {"PileTable3", {"0_1"}}, {"PileWaste", {"3_5"}}},
        false, "playing", 1);
    press(t, "right");  // shows the ring on the first column
    Json s = press(t, "enter");
    EXPECT_EQ(PlayTable::selection(s), Strings{"2_8"});
    s = press(t, "enter");  // Enter on the selection ends it
    EXPECT_TRUE(s["dragPile"].empty());

    press(t, "right");
    press(t, "enter");  // selects the red seven
    press(t, "right");
    s = press(t, "enter");  // onto the ace: refused, and the ace becomes the selection, as with a tap
    EXPECT_EQ(PlayTable::count(s["sounds"], "drop_false"), 1);
    EXPECT_EQ(PlayTable::selection(s), Strings{"0_1"});
    EXPECT_EQ(PlayTable::names(s, "PileTable2"), Strings{"1_7"});
    press(t, "left");
    press(t, "left");
    s = press(t, "enter");  // the selected ace onto the black eight: refused; the eight is selected now
    EXPECT_EQ(PlayTable::selection(s), Strings{"2_8"});
    press(t, "right");
    press(t, "enter");  // the seven is selected in its place
    press(t, "left");
    s = press(t, "enter");  // the red seven onto the black eight
    EXPECT_EQ(PlayTable::names(s, "PileTable1"), (Strings{"2_8", "1_7"}));
    EXPECT_EQ(s["undoSteps"], 1);

    press(t, "right");
    press(t, "right");
    s = press(t, "f");  // the ace to its foundation
    EXPECT_EQ(PlayTable::names(s, "PileDiamond"), Strings{"0_1"});
    press(t, "left");
    press(t, "left");
    s = press(t, "f");  // a seven takes no foundation
    EXPECT_EQ(PlayTable::count(s["sounds"], "drop_false"), 1);
    EXPECT_EQ(PlayTable::names(s, "PileTable1"), (Strings{"2_8", "1_7"}));

    const size_t stock = s["piles"]["PileDraw"].size();
    s = press(t, "d");
    EXPECT_EQ(s["piles"]["PileDraw"].size(), stock - 1);
    EXPECT_EQ(PlayTable::count(s["sounds"], "slide"), 1);
    for (size_t i = 1; i < stock; ++i) t.game.send({{"cmd", "key"}, {"key", "d"}});
    t.settle();
    s = t.state();
    ASSERT_EQ(s["piles"]["PileDraw"].size(), 0u);
    s = press(t, "d");  // an empty stock: D recycles the waste
    EXPECT_EQ(s["piles"]["PileDraw"].size(), stock + 1);
    EXPECT_EQ(s["piles"]["PileWaste"].size(), 0u);
}

TEST(KeyboardPlay, KeysAreIgnoredDuringTheDealWhilePausedAndWhileADialogIsUp) {
    {
        DriverProcess game({"--seed", "3", "--scene", "Game-Landscape"});
        game.send({{"cmd", "frames"}, {"n", 5}, {"dt", 0.1}});
        ASSERT_EQ(game.state()["gameState"], "begin");
        for (const char* key : {"right", "enter", "d", "f"}) game.send({{"cmd", "key"}, {"key", key}});
        const Json s = game.state();
        EXPECT_TRUE(s["focus"].is_null());
        EXPECT_TRUE(s["piles"]["PileWaste"].empty());
    }
    {
        PlayTable t({{"PileTable1", {"0_1"}}}, false, "pausing");
        for (const char* key : {"right", "enter", "d", "f"}) press(t, key);
        const Json s = t.state();
        EXPECT_TRUE(s["focus"].is_null());
        EXPECT_TRUE(s["piles"]["PileWaste"].empty());
        EXPECT_EQ(PlayTable::names(s, "PileTable1"), Strings{"0_1"});
    }
    {
        PlayTable t(TableSpec{{"PileTable1", {"0_1"}}});
        Json s = press(t, "n");  // the new-game confirmation
        ASSERT_EQ(s["dialogs"].size(), 1u);
        EXPECT_EQ(s["dialogs"][0]["message"], "Quiting or restarting this game will lost your score.");
        for (const char* key : {"right", "enter", "d", "f", "u"}) press(t, key);
        s = t.state();
        EXPECT_TRUE(s["focus"].is_null());
        EXPECT_TRUE(s["piles"]["PileWaste"].empty());
        EXPECT_EQ(PlayTable::names(s, "PileTable1"), Strings{"0_1"});
        EXPECT_EQ(s["gameState"], "playing");
    }
}

TEST(KeyboardPlay, HShowsTheHintAtOnce) {
    PlayTable t(TableSpec{{"PileTable1", {"0_1"}}});
    ASSERT_TRUE(t.state()["hint"].empty());
    const Json s = press(t, "h");
    EXPECT_FALSE(s["hint"].empty());
}

}  // namespace
}  // namespace cascade::test
