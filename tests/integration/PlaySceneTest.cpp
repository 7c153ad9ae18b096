// The play scene driven end to end through the driver, as a player or an automation would.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "DriverProcess.h"

namespace cascade::test {
namespace {

using Json = nlohmann::json;

// Compares each element of a JSON array with the value. The tests use it on the state's "sounds"
// list, where a name may occur many times.
long count(const Json& list, const std::string& value) {
    return std::count_if(list.begin(), list.end(), [&](const Json& v) { return v == value; });
}

// Each pile is an array of [name, face up] pairs from bottom to top, so the last pair is the top
// card and its element 0 the name. The pile must not be empty, as back() has nothing to return
// then.
std::string topCard(const Json& state, const std::string& pile) {
    return state["piles"][pile].back()[0];
}

TEST(PlayScene, DealsThenDrawsAndRecycles) {
    DriverProcess game({"--seed", "5", "--scene", "Game-Landscape"});
    Json s = game.state();
    EXPECT_EQ(s["scene"], "Game-Landscape");
    EXPECT_EQ(s["gameState"], "begin");
    // The scene starts in "begin" and takes up play once the deal is over; 3.2 seconds are enough
    // for all of it.
    game.step(3.2);
    s = game.state();
    EXPECT_EQ(s["gameState"], "playing");
    // The columns take 1 + 2 + ... + 7 = 28 of the 52 cards, which leaves 24. The same 28 is the
    // number of "slide" sounds below, and the 7 "flip" sounds are the turned-up top cards.
    EXPECT_EQ(s["piles"]["PileDraw"].size(), 24u);
    for (int i = 1; i <= 7; ++i) {
        const Json& column = s["piles"]["PileTable" + std::to_string(i)];
        ASSERT_EQ(column.size(), static_cast<size_t>(i));
        EXPECT_TRUE(column.back()[1].get<bool>());
    }
    EXPECT_EQ(count(s["sounds"], "slide"), 28);
    EXPECT_EQ(count(s["sounds"], "flip"), 7);
    EXPECT_TRUE(game.send({{"cmd", "object"}, {"name", "PauseButton"}})["active"].get<bool>());

    // A tap on the stock's top card turns it onto the waste.
    const std::string drawn = topCard(s, "PileDraw");
    ASSERT_TRUE(game.send({{"cmd", "tap"}, {"object", drawn}})["ok"].get<bool>());
    s = game.state();
    ASSERT_EQ(s["piles"]["PileWaste"].size(), 1u);
    EXPECT_EQ(s["piles"]["PileWaste"][0], Json::array({drawn, true}));
    // The whole list is compared, not just counted: the 28 slides of the deal were reported by the
    // earlier state reading and must not turn up again.
    EXPECT_EQ(s["sounds"], Json::array({"slide"}));

    // Draw out the stock, then tap its empty frame to turn the waste back over.
    for (int i = 0; i < 23; ++i)
        ASSERT_TRUE(game.send({{"cmd", "tap"}, {"object", topCard(game.state(), "PileDraw")}})["ok"]);
    // The tap above and the 23 in the loop make 24, one for each card of the stock. This sum works
    // only while a tap draws a single card.
    EXPECT_TRUE(game.state()["piles"]["PileDraw"].empty());
    ASSERT_TRUE(game.send({{"cmd", "tap"}, {"object", "PileDraw"}})["ok"].get<bool>());
    s = game.state();
    EXPECT_EQ(s["piles"]["PileDraw"].size(), 24u);
    EXPECT_TRUE(s["piles"]["PileWaste"].empty());
    // The first card drawn lies at the bottom of the waste, so turning the waste over as a whole
    // brings it to the top of the stock.
    EXPECT_EQ(s["piles"]["PileDraw"].back()[0], drawn);  // the first card drawn comes first again
    EXPECT_EQ(count(s["sounds"], "turn_deck"), 1);
}

TEST(PlayScene, StockTapsDuringTheDealTakeNothing) {
    DriverProcess game({"--seed", "5", "--scene", "Game-Landscape"});
    // Stops in the middle of the deal, when the stock still has cards on their way to the columns.
    game.step(0.3);
    const Json s = game.state();
    // The answer is not checked, since what counts is the table after the deal: an empty waste,
    // the full 24 in the stock and 7 cards in the last column, so the tap took no card meant for a
    // column.
    game.send({{"cmd", "tap"}, {"object", topCard(s, "PileDraw")}});
    game.step(3);
    const Json after = game.state();
    EXPECT_TRUE(after["piles"]["PileWaste"].empty());
    EXPECT_EQ(after["piles"]["PileDraw"].size(), 24u);
    EXPECT_EQ(after["piles"]["PileTable7"].size(), 7u);
}

TEST(PlayScene, SeedRepeatsTheDeal) {
    // Runs one whole game process per call and returns a copy of its piles, which outlives the
    // process. Two calls share nothing but the seed.
    const auto dealOf = [](const std::string& seed) {
        DriverProcess game({"--seed", seed, "--scene", "Game-Landscape"});
        game.step(3.2);
        return game.state()["piles"];
    };
    EXPECT_EQ(dealOf("11"), dealOf("11"));
    EXPECT_NE(dealOf("11"), dealOf("12"));
}

TEST(PlayScene, PauseStopsTheClockAndResumeGoesOn) {
    DriverProcess game({"--seed", "3", "--scene", "Game-Landscape"});
    game.step(5.5);
    ASSERT_TRUE(game.send({{"cmd", "tap"}, {"object", "PauseButton"}})["ok"].get<bool>());
    // Reading the state here also takes the click of the pause button off the sound list, so the
    // count at the end of the test sees only the click of the resume button.
    Json s = game.state();
    EXPECT_EQ(s["gameState"], "pausing");
    EXPECT_EQ(count(s["sounds"], "click"), 1);
    const std::string time = s["timeLabel"];
    EXPECT_TRUE(game.send({{"cmd", "object"}, {"name", "PausePanel"}})["active"].get<bool>());
    // The panel covers the table: the stock cannot be played while paused.
    EXPECT_FALSE(game.send({{"cmd", "tap"}, {"object", topCard(s, "PileDraw")}})["ok"].get<bool>());
    // Four seconds would show on a running clock, so an unchanged label means that it stands
    // still.
    game.step(4);
    EXPECT_EQ(game.state()["timeLabel"], time);
    ASSERT_TRUE(game.send({{"cmd", "tap"}, {"object", "ButtonResume"}})["ok"].get<bool>());
    game.step(2.1);
    s = game.state();
    EXPECT_EQ(s["gameState"], "playing");
    EXPECT_NE(s["timeLabel"], time);
    EXPECT_EQ(count(s["sounds"], "click"), 1);
}

TEST(PlayScene, DrawModeIsReadAtTheNextDrawAndScoresFollowIt) {
    DriverProcess game({"--seed", "4", "--scene", "Game-Landscape"});
    game.step(3.2);
    Json s = game.state();
    game.send({{"cmd", "tap"}, {"object", topCard(s, "PileDraw")}});
    EXPECT_EQ(game.state()["piles"]["PileWaste"].size(), 1u);
    // The value 1 stands for draw three, not for one card: the checks below expect CardsToDraw to
    // be 3 and the waste to grow from 1 card to 1 + 3 = 4, in the same game and without a new
    // deal.
    ASSERT_TRUE(
        game.send({{"cmd", "set_setting"}, {"key", "drawCards"}, {"type", "int"}, {"value", 1}})["ok"]);
    game.send({{"cmd", "tap"}, {"object", topCard(game.state(), "PileDraw")}});
    s = game.state();
    EXPECT_EQ(s["piles"]["PileWaste"].size(), 4u);
    EXPECT_EQ(s["CardsToDraw"], 3);
    // In draw three the clock costs nothing.
    const int64_t score = s["ScoreSum"];
    game.step(3);
    EXPECT_EQ(game.state()["ScoreSum"], score);
}

TEST(PlayScene, PortraitAndResizedWindowsKeepTheTableOnScreen) {
    DriverProcess game({"--seed", "2", "--scene", "Game-Portrait", "--size", "720x1280"});
    game.step(3.2);
    // Tests the whole rectangle of an object, not just its centre. The view is 10 units high
    // around the origin and its width follows the window: 720x1280 gives a half width of 5 * 720 /
    // 1280 = 2.8125, and 1600x900 gives about 8.89. The screen size is read on each call, so the
    // same check serves after the resize.
    const auto onScreen = [&](const std::string& name) {
        const Json o = game.send({{"cmd", "object"}, {"name", name}});
        const Json screen = game.state()["screen"];
        const double halfHeight = 5, halfWidth = 5 * screen[0].get<double>() / screen[1].get<double>();
        const double x = o["position"][0], y = o["position"][1];
        const double w = o["worldSize"][0], h = o["worldSize"][1];
        return x - w / 2 >= -halfWidth && x + w / 2 <= halfWidth && y - h / 2 >= -halfHeight &&
               y + h / 2 <= halfHeight;
    };
    for (const char* pile : {"PileDraw", "PileTable1", "PileTable7", "PileClub"})
        EXPECT_TRUE(onScreen(pile)) << pile;
    ASSERT_TRUE(game.send({{"cmd", "resize"}, {"width", 1600}, {"height", 900}})["ok"].get<bool>());
    game.step(0.5);
    for (const char* pile : {"PileDraw", "PileTable1", "PileTable7", "PileClub"})
        EXPECT_TRUE(onScreen(pile)) << pile;
    // Column seven is the longest after the deal, with seven cards, so its last card is the one
    // most likely to hang over the lower edge in the wide window.
    const Json column = game.state()["piles"]["PileTable7"];
    EXPECT_TRUE(onScreen(column.back()[0]));
}

TEST(PlayScene, ScreenshotWritesAPng) {
    DriverProcess game({"--seed", "1", "--scene", "Game-Landscape"});
    game.step(3.5);
    const auto file = game.dataDir() / "table.png";
    ASSERT_TRUE(game.send({{"cmd", "screenshot"}, {"path", file.string()}})["ok"].get<bool>());
    std::ifstream in(file, std::ios::binary);
    // Starts as zeros, so a file that cannot be opened or is too short fails the comparison below.
    // A PNG begins with a byte that is not text, followed by the letters PNG, hence the offset of
    // 1.
    char magic[8] = {};
    in.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_GT(std::filesystem::file_size(file), 20000u);  // a real picture, not an empty frame
}

TEST(PlayScene, BadCommandsGetClearErrorsAndChangeNothing) {
    DriverProcess game({"--seed", "1", "--scene", "Game-Landscape"});
    game.step(3.2);
    const Json before = game.state()["piles"];
    // Raw lines rather than JSON objects, because some of them cannot be built as one. They cover
    // text that does not parse, a value that is no object, missing or unknown commands and
    // objects, and arguments of the wrong type or out of range.
    const std::string lines[] = {
        "{not json",
        "[1,2]",
        R"({"nocmd":1})",
        R"({"cmd":"fly"})",
        R"({"cmd":"tap"})",
        R"({"cmd":"tap","object":"NoSuchThing"})",
        R"({"cmd":"step","seconds":"soon"})",
        R"({"cmd":"step","seconds":-1})",
        R"({"cmd":"frames","n":2.5})",
        R"({"cmd":"set_setting","key":"drawCards","type":"int","value":"three"})",
        R"({"cmd":"set_setting","key":"drawCards","type":"float","value":1})",
        R"({"cmd":"drag","object":"PileTable1"})",
        R"({"cmd":"key","key":"home"})",
        R"({"cmd":"screenshot"})",
        R"({"cmd":"resize","width":10,"height":10})",
    };
    // All lines go to the same process, so each answer also shows that the line before it did not
    // end the game.
    for (const auto& line : lines) {
        const Json answer = game.sendLine(line);
        EXPECT_FALSE(answer["ok"].get<bool>()) << line;
        EXPECT_FALSE(answer["error"].get<std::string>().empty()) << line;
    }
    EXPECT_EQ(game.state()["piles"], before);
    // The refused settings wrote nothing (started in the play scene, no first-run defaults were written
    // either).
    EXPECT_FALSE(game.send({{"cmd", "settings"}})["settings"].contains("drawCards"));
    // Guards the comparison above: two empty results would be equal as well and prove nothing.
    EXPECT_FALSE(before.empty());
}

TEST(PlayScene, SettingsPersistAcrossLaunchesAndGamesAreCounted) {
    // Both launches get this directory, which is what lets the second find the settings of the
    // first. The process id keeps test runs at the same time apart.
    const auto dir = std::filesystem::temp_directory_path() / ("cascade-persist-" + std::to_string(getpid()));
    // Clears what a run that broke off may have left under the same name; an old game count would
    // spoil the expected 2.
    std::filesystem::remove_all(dir);
    {
        // The inner block ends this process before the second one starts on the same directory.
        // The name holds a single and a double quote, so it survives only if the settings are
        // escaped on writing and read back the same way.
        DriverProcess game({"--scene", "Game-Landscape"}, dir);
        game.send(
            {{"cmd", "set_setting"}, {"key", "playerName"}, {"type", "string"}, {"value", "Ann 'O\"Brien"}});
        game.step(0.1);
    }
    {
        DriverProcess game({"--scene", "Game-Landscape"}, dir);
        game.step(0.1);
        const Json settings = game.send({{"cmd", "settings"}})["settings"];
        EXPECT_EQ(settings["playerName"]["value"], "Ann 'O\"Brien");
        // Each launch into the play scene counts one game, so two launches give 2.
        EXPECT_EQ(settings["soVanBaiDaChoi"]["value"], 2);
        EXPECT_EQ(settings["soVanBaiDaChoi"]["type"], "int");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cascade::test
