// What a data folder gives a game: the first-run defaults wherever the game starts, and one game at a time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "PlayTable.h"

namespace cascade::test {
namespace {

// These tests run real driver processes to see what a data folder supplies at the start, what it
// keeps, and who may use it. Two games start without a sound setting, one to hear the defaults and
// one to override them; the last test runs three games in turn on one shared folder. That folder's
// name carries the process id, so test runs going on side by side don't meet, and leftovers under
// the same name are removed first. It is not created here.
std::filesystem::path freshFolder(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    return dir;
}

TEST(DataFolder, AGameStartedInAPlaySceneOnAFreshFolderHasSoundAndWinAnimations) {
    for (const char* scene : {"Game-Landscape", "Game-Portrait"}) {
        SCOPED_TRACE(scene);
        DriverProcess game({"--seed", "3", "--scene", scene}, {}, {.soundOn = false});
        game.step(0.5);
        Json s = game.state();
        EXPECT_GT(PlayTable::count(s["sounds"], "slide"), 0) << s["sounds"].dump();
        // Nothing was written for them: they read as the defaults.
        const Json settings = game.send({{"cmd", "settings"}})["settings"];
        // With no stored entry for either, the slides heard above and the fireworks below can only
        // come from defaults.
        EXPECT_FALSE(settings.contains("sound"));
        EXPECT_FALSE(settings.contains("endAnimation"));

        game.step(3);
        TableSpec layout;
        const char* piles[4] = {"PileDiamond", "PileHeart", "PileSpade", "PileClub"};
        // Suits 0 to 3 index the piles. Clubs stop at the queen, so 13 + 13 + 13 + 12 = 51 cards
        // are up and the king of clubs is the winning move.
        for (int suit = 0; suit < 4; ++suit)
            for (int rank = 1; rank <= (suit == 3 ? 12 : 13); ++rank)
                layout[piles[suit]].push_back(std::to_string(suit) + "_" + std::to_string(rank));
        layout["PileTable1"] = {"3_13"};
        ASSERT_TRUE(game.send(arrangeCommand(layout))["ok"].get<bool>());
        game.send({{"cmd", "frames"}, {"n", 1}, {"dt", 0.4}});
        // Must come before the winning taps: it fixes the random choice, so both scenes end alike.
        game.send({{"cmd", "set_random"}, {"values", {0}}});
        // The first tap selects the king, the second sends it to its foundation.
        ASSERT_TRUE(game.send({{"cmd", "tap"}, {"object", "3_13"}})["ok"].get<bool>());
        ASSERT_TRUE(game.send({{"cmd", "tap"}, {"object", "3_13"}})["ok"].get<bool>());
        game.step(0.5);
        s = game.state();
        ASSERT_EQ(s["gameState"], "gamewon");
        EXPECT_EQ(PlayTable::count(s["sounds"], "win"), 1);
        int bursts = 0;
        for (const Json& e : s["effects"]) bursts += e["template"] == "Prefabs/Firework" ? 1 : 0;
        EXPECT_EQ(bursts, 4) << s["effects"].dump();
    }
}

TEST(DataFolder, AChoiceThePlayerMadeIsKeptOverTheDefault) {
    DriverProcess game({"--seed", "3", "--scene", "Game-Landscape"}, {}, {.soundOn = false});
    game.send({{"cmd", "set_setting"}, {"key", "sound"}, {"type", "bool"}, {"value", false}});
    // Reading the state empties the list of sounds, so the check below covers only what is played
    // after the setting changed.
    game.state();
    game.step(3.5);
    EXPECT_TRUE(game.state()["sounds"].empty());
}

TEST(DataFolder, ASecondGameOnTheSameFolderRefusesToStartAndLeavesTheFirstAlone) {
    const auto dir = freshFolder("cascade-lock");
    {
        DriverProcess first({"--scene", "Game-Landscape"}, dir);
        first.send({{"cmd", "set_setting"}, {"key", "playerName"}, {"type", "string"}, {"value", "First"}});
        const std::string err = (dir / "second-stderr.log").string();
        // Empty input leaves a second game that did start with no commands to wait for. The quotes
        // keep a folder path with spaces in one piece.
        const std::string command = std::string(CASCADE_EXE) +
                                    " --driver --scene Game-Landscape --data-dir '" + dir.string() +
                                    "' </dev/null >/dev/null 2>'" + err + "'";
        const int status = std::system(command.c_str());
        // The exit code means something only after a normal exit.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0);
        std::ifstream in(err);
        std::stringstream read;
        read << in.rdbuf();
        const std::string text = read.str();
        // A program that could not be run at all would also give a non-zero code; the message pins
        // down the reason.
        EXPECT_NE(text.find("already running on the data folder"), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        // The first game goes on, its store untouched by the second.
        first.step(0.2);
        EXPECT_EQ(first.send({{"cmd", "settings"}})["settings"]["playerName"]["value"], "First");
        // The value goes up with each game started on the folder: 1 here, and 2 for the game after
        // this one, so the refused start was not counted.
        EXPECT_EQ(first.send({{"cmd", "settings"}})["settings"]["soVanBaiDaChoi"]["value"], 1);
    }
    // Once the first game has ended, the folder is free again.
    {
        // The first game ended with the block above; while it was alive this start would be
        // refused as well.
        DriverProcess again({"--scene", "Game-Landscape"}, dir);
        again.step(0.2);
        EXPECT_EQ(again.send({{"cmd", "settings"}})["settings"]["soVanBaiDaChoi"]["value"], 2);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cascade::test
