// The statistics in game processes: the figures after wins and losses in both draw modes, games given up
// counted (and games without a move not), a continued game counted once, the reset behind its confirmation,
// the panel opening, scrolling and closing, and rows of the games table that are not games skipped.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "DriverProcess.h"
#include "PlayTable.h"

namespace cascade::test {
namespace {

bool ok(const Json& answer) {
    return answer.value("ok", false);
}

void mustTap(DriverProcess& game, const std::string& name) {
    const Json answer = game.send({{"cmd", "tap"}, {"object", name}});
    ASSERT_TRUE(ok(answer)) << name << ": " << answer.dump();
}

Json statistics(DriverProcess& game) {
    return game.state()["statistics"];
}

bool logged(const Json& log, const std::string& part) {
    return std::any_of(log.begin(), log.end(),
                       [&](const Json& l) { return l.get<std::string>().find(part) != std::string::npos; });
}

// The first-run panels closed, so that the menu opens on its buttons.
void pastFirstRun(DriverProcess& game) {
    for (const char* key : {"play_again", "policyClosed"})
        game.send({{"cmd", "set_setting"}, {"key", key}, {"type", "bool"}, {"value", true}});
    game.send({{"cmd", "set_setting"}, {"key", "playerName"}, {"type", "string"}, {"value", "Ann"}});
}

void dealEnds(DriverProcess& game) {
    game.send({{"cmd", "frames"}, {"n", 60}, {"dt", 0.1}});
}

// Runs single frames until the clock has just ticked: the next tick is a second of frames away, so a few taps
// end the game with the clock as read.
Json justAfterATick(DriverProcess& game) {
    const Json before = game.state()["actualTime"];
    for (int i = 0; i < 70; ++i) {
        game.send({{"cmd", "frames"}, {"n", 1}});
        Json s = game.state();
        if (s["actualTime"] != before) return s;
    }
    ADD_FAILURE() << "the clock does not run";
    return game.state();
}

// Draws one card from the stock: one move.
void drawOnce(DriverProcess& game) {
    const std::string top = game.state()["piles"]["PileDraw"].back()[0];
    mustTap(game, top);
    game.send({{"cmd", "frames"}, {"n", 1}, {"dt", 0.4}});
}

struct Ended {
    int64_t score;
    int64_t seconds;
    bool won;
};

// Lays out a table one move from the win, lets `seconds` of play pass and wins it; the game as it ended.
Ended win(DriverProcess& game, double seconds) {
    TableSpec layout = foundationsUpTo(13);
    layout["PileClub"].pop_back();
    layout["PileTable1"] = {"3_13"};
    EXPECT_TRUE(ok(game.send(arrangeCommand(layout))));
    game.send({{"cmd", "frames"}, {"n", 1}, {"dt", 0.4}});
    game.step(seconds);
    mustTap(game, "3_13");
    mustTap(game, "3_13");
    game.step(0.1);
    const Json s = game.state();
    EXPECT_EQ(s["gameState"], "gamewon");
    return {s["ScoreSum"].get<int64_t>(), s["actualTime"].get<int64_t>(), true};
}

// Draws a card, lets `seconds` pass and gives the game up through the new game's warning.
Ended giveUp(DriverProcess& game, double seconds) {
    drawOnce(game);
    game.step(seconds);
    const Json s = justAfterATick(game);
    mustTap(game, "NewGameButton");
    mustTap(game, "ButtonOk");
    return {s["ScoreSum"].get<int64_t>(), s["actualTime"].get<int64_t>(), false};
}

// The next game after a won one (the new-game button comes back after 3 s) or after the warning.
void nextGame(DriverProcess& game, bool afterWin, bool drawThree) {
    if (afterWin) {
        game.step(3.1);
        mustTap(game, "NewGameButton");
    }
    game.step(1);
    game.send({{"cmd", "set_setting"}, {"key", "drawCards"}, {"type", "int"}, {"value", drawThree ? 1 : 0}});
    dealEnds(game);
}

// The figures the games of one draw mode must give.
void expectFigures(const Json& f, const std::vector<Ended>& games) {
    int won = 0, streak = 0, longest = 0;
    int64_t best = games.front().score, fastest = INT64_MAX, total = 0;
    Json last = Json::array();
    for (const Ended& g : games) {
        won += g.won ? 1 : 0;
        streak = g.won ? streak + 1 : 0;
        longest = std::max(longest, streak);
        best = std::max(best, g.score);
        if (g.won) fastest = std::min(fastest, g.seconds);
        total += g.seconds;
        last.push_back({{"score", g.score}, {"won", g.won}, {"seconds", g.seconds}});
    }
    EXPECT_EQ(f["played"], games.size());
    EXPECT_EQ(f["won"], won);
    EXPECT_DOUBLE_EQ(f["winRate"].get<double>(),
                     static_cast<double>(won) / static_cast<double>(games.size()));
    EXPECT_EQ(f["bestScore"], best);
    EXPECT_EQ(f["fastestWin"], fastest);
    EXPECT_EQ(f["currentStreak"], streak);
    EXPECT_EQ(f["longestStreak"], longest);
    EXPECT_EQ(f["totalSeconds"], total);
    Json shown = f["lastScores"];
    for (Json& g : shown) g.erase("moves");
    EXPECT_EQ(shown, last);
}

TEST(Statistics, FiguresFollowWinsAndGamesGivenUpInBothDrawModes) {
    DriverProcess game({"--seed", "3", "--scene", "Game-Landscape"});
    pastFirstRun(game);
    dealEnds(game);
    std::vector<Ended> one, three;
    one.push_back(win(game, 5));
    nextGame(game, true, false);
    one.push_back(win(game, 3));
    nextGame(game, true, false);
    one.push_back(giveUp(game, 2));
    nextGame(game, false, false);
    // A game left without a move was not played: it is not counted.
    mustTap(game, "NewGameButton");
    mustTap(game, "ButtonOk");
    nextGame(game, false, false);
    one.push_back(win(game, 8));
    nextGame(game, true, true);
    three.push_back(win(game, 4));
    nextGame(game, true, true);
    three.push_back(giveUp(game, 1));
    game.step(1);

    const Json s = statistics(game);
    EXPECT_EQ(s["games"], 6);
    {
        SCOPED_TRACE("draw one");
        expectFigures(s["drawOne"], one);
    }
    {
        SCOPED_TRACE("draw three");
        expectFigures(s["drawThree"], three);
    }
    // A won game made its one move; one given up made its draw.
    for (const Json& g : s["drawOne"]["lastScores"]) EXPECT_EQ(g["moves"], 1);
    EXPECT_EQ(s["drawOne"]["currentStreak"], 1);
    EXPECT_EQ(s["drawOne"]["longestStreak"], 2);
}

TEST(Statistics, AGameGivenUpWhileTheAutoCompleteFinishesItCountsOnceAsGivenUp) {
    // Four kings left: the auto-complete wins in 0.4 s, within the fade that follows the warning's OK.
    TableSpec layout = foundationsUpTo(12);
    layout["PileTable1"] = {"0_13"};
    layout["PileTable2"] = {"1_13"};
    layout["PileTable3"] = {"2_13"};
    layout["PileTable4"] = {"3_13"};
    PlayTable table(layout);
    pastFirstRun(table.game);
    ASSERT_TRUE(table.tap("ButtonSolve"));
    ASSERT_TRUE(table.tap("ButtonBackToMenu"));
    ASSERT_TRUE(table.tap("ButtonOk"));
    bool won = false;
    for (int i = 0; i < 20 && !won; ++i) {
        table.game.step(0.05);
        won = table.state()["gameState"] == "gamewon";
    }
    ASSERT_TRUE(won) << "the auto-complete did not finish during the fade";
    table.game.step(2);
    const Json s = statistics(table.game);
    ASSERT_EQ(s["games"], 1);
    EXPECT_EQ(s["drawOne"]["won"], 0);
}

// Opens the menu on `dir`, past its fade.
void menu(DriverProcess& game) {
    game.step(1.8);
}

TEST(Statistics, AKeptGameIsCountedOnceWhenItEndsNotWhenTheAppEnds) {
    const auto dir = freshDataDir("stats-resume");
    {
        DriverProcess game({"--seed", "3", "--scene", "Game-Landscape"}, dir);
        pastFirstRun(game);
        dealEnds(game);
        drawOnce(game);
        drawOnce(game);
        game.killHard();
    }
    {
        // Killed, then ended normally after a continue: still nothing counted.
        DriverProcess game({"--scene", "Menu"}, dir);
        menu(game);
        EXPECT_EQ(statistics(game)["games"], 0);
        mustTap(game, "ButtonContinue");
        game.step(3);  // the fade is over
        drawOnce(game);
        EXPECT_EQ(statistics(game)["games"], 0);
    }
    {
        DriverProcess game({"--scene", "Menu"}, dir);
        menu(game);
        mustTap(game, "ButtonContinue");
        game.step(3);  // the fade is over
        ASSERT_EQ(game.state()["scene"], "Game-Landscape");
        mustTap(game, "ButtonBackToMenu");
        mustTap(game, "ButtonOk");
        game.step(1.8);
        const Json s = statistics(game);
        ASSERT_EQ(s["games"], 1);
        // One game, with the moves of all three runs.
        EXPECT_EQ(s["drawOne"]["lastScores"][0]["moves"], 3);
        EXPECT_EQ(s["drawOne"]["played"], 1);
    }
    DriverProcess game({"--scene", "Menu"}, dir);
    menu(game);
    EXPECT_EQ(statistics(game)["games"], 1);
    std::filesystem::remove_all(dir);
}

TEST(Statistics, AKeptGameReplacedByANewDealCountsAsGivenUpWhenAMoveWasMade) {
    for (const bool moved : {true, false}) {
        SCOPED_TRACE(moved ? "moved" : "never moved");
        const auto dir = freshDataDir("stats-replaced");
        Json kept;
        {
            DriverProcess game({"--seed", "3", "--scene", "Game-Landscape"}, dir);
            pastFirstRun(game);
            dealEnds(game);
            if (moved) drawOnce(game);
            game.step(2);
            // The game as the store keeps it: as it was at its last move.
            const Json settings = game.send({{"cmd", "settings"}})["settings"];
            kept = Json::parse(settings["savedGame"]["value"].get<std::string>())["table"];
            game.killHard();
        }
        DriverProcess game({"--scene", "Menu"}, dir);
        menu(game);
        mustTap(game, "ButtonPlay");
        game.step(0.8);
        ASSERT_EQ(game.state()["scene"], "Game-Landscape");
        const Json s = statistics(game);
        ASSERT_EQ(s["games"], moved ? 1 : 0);
        if (moved) {
            const Json& row = s["drawOne"]["lastScores"][0];
            EXPECT_EQ(row["won"], false);
            EXPECT_EQ(row["score"], kept["ScoreSum"]);
            EXPECT_EQ(row["seconds"], kept["actualTime"]);
        }
        std::filesystem::remove_all(dir);
    }
}

// Writes rows into the games table of the store in `dir`, as another program would.
void writeRows(const std::filesystem::path& dir, const std::string& values) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "settings.db").c_str(), &db), SQLITE_OK);
    const std::string sql =
        "CREATE TABLE IF NOT EXISTS games (id INTEGER PRIMARY KEY, date, drawThree, score, seconds, won, "
        "moves);"
        "INSERT INTO games (date, drawThree, score, seconds, won, moves) VALUES " +
        values;
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string error = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << error;
}

// A store with the first run behind it and `count` games of each draw mode, alternately won and lost.
std::filesystem::path storeWithGames(const std::string& tag, int count) {
    auto dir = freshDataDir("stats-" + tag);
    {
        DriverProcess game({"--scene", "Menu"}, dir);
        pastFirstRun(game);
    }
    std::string values;
    for (int i = 0; i < 2 * count; ++i) {
        const bool won = i / 2 % 2 == 0;
        if (!values.empty()) values += ",";
        values += "(" + std::to_string(1766000000 + i * 600) + "," + std::to_string(i % 2) + "," +
                  std::to_string(won ? 3000 + 97 * i : 400 - 53 * i) + "," + std::to_string(200 + i) + "," +
                  (won ? "1" : "0") + ",90)";
    }
    writeRows(dir, values);
    return dir;
}

TEST(Statistics, ThePanelOpensOnThePlayersModeSwitchesScrollsAndCloses) {
    const auto dir = storeWithGames("panel", 40);
    {
        DriverProcess game({"--scene", "Menu"}, dir);
        game.send({{"cmd", "set_setting"}, {"key", "drawCards"}, {"type", "int"}, {"value", 1}});
        menu(game);
        Json s = statistics(game);
        ASSERT_TRUE(s.contains("panel"));
        EXPECT_FALSE(s["panel"]["shown"].get<bool>());
        mustTap(game, "ButtonStatistics");
        s = statistics(game);
        EXPECT_TRUE(s["panel"]["shown"].get<bool>());
        EXPECT_TRUE(s["panel"]["drawThree"].get<bool>()) << "the mode the player plays";
        EXPECT_EQ(s["panel"]["values"][0], "40");
        EXPECT_EQ(s["panel"]["values"][2], "50%");
        ASSERT_EQ(s["panel"]["bars"].size(), 30U);
        // The bars grow with the scores: the last game (won, the highest score) has the tallest bar.
        const Json bars = s["panel"]["bars"];
        const auto tallest = std::max_element(bars.begin(), bars.end(), [](const Json& a, const Json& b) {
            return a["height"].get<double>() < b["height"].get<double>();
        });
        EXPECT_EQ(tallest - bars.begin(), 28) << bars.dump();
        EXPECT_TRUE((*tallest)["won"].get<bool>());

        mustTap(game, "ButtonStatsDrawOne");
        s = statistics(game);
        EXPECT_FALSE(s["panel"]["drawThree"].get<bool>());
        EXPECT_EQ(s["drawOne"]["bestScore"], 3000 + 97 * 76);
        EXPECT_EQ(s["panel"]["values"][3], "10,372");

        // In a wide window the chart lies below the fold.
        ASSERT_GT(s["panel"]["scrollMax"].get<double>(), 50);
        const Json scrolled =
            game.send({{"cmd", "scroll"}, {"object", "ScrollStatistics"}, {"drag", 150}, {"hold", true}});
        ASSERT_TRUE(ok(scrolled)) << scrolled.dump();
        game.step(0.5);
        EXPECT_NEAR(statistics(game)["panel"]["scrollOffset"].get<double>(), 150, 5);

        // The back key closes the panel, not the app.
        game.send({{"cmd", "key"}, {"key", "back"}});
        s = game.state();
        EXPECT_FALSE(s["statistics"]["panel"]["shown"].get<bool>());
        EXPECT_TRUE(s["dialogs"].empty()) << s["dialogs"].dump();
        mustTap(game, "ButtonStatistics");
        EXPECT_EQ(statistics(game)["panel"]["scrollOffset"], 0) << "opened again at the top";
        // The mouse wheel turned towards the player shows what lies below.
        const Json wheeled = game.send({{"cmd", "scroll"}, {"object", "ScrollStatistics"}, {"wheel", -2}});
        EXPECT_GT(wheeled["offset"].get<double>(), 50) << wheeled.dump();
        mustTap(game, "ButtonCloseStatistics");
        EXPECT_FALSE(statistics(game)["panel"]["shown"].get<bool>());
        game.send({{"cmd", "key"}, {"key", "back"}});
        EXPECT_FALSE(game.state()["dialogs"].empty())
            << "with the panel closed, the back key leads to the exit";
    }
    {
        // In a tall window everything fits.
        DriverProcess game({"--scene", "Menu", "--size", "720x1280"}, dir);
        menu(game);
        mustTap(game, "ButtonStatistics");
        EXPECT_EQ(statistics(game)["panel"]["scrollMax"], 0);
    }
    std::filesystem::remove_all(dir);
}

TEST(Statistics, ResetAsksFirstCancelKeepsEverythingAndOkEmptiesTheShownModeOnly) {
    const auto dir = storeWithGames("reset", 5);
    {
        DriverProcess game({"--scene", "Menu"}, dir);
        menu(game);
        mustTap(game, "ButtonStatistics");
        const Json before = statistics(game);
        ASSERT_EQ(before["games"], 10);
        mustTap(game, "ButtonResetStatistics");
        Json s = game.state();
        ASSERT_EQ(s["dialogs"].size(), 1U);
        EXPECT_NE(s["dialogs"][0]["message"].get<std::string>().find("draw one"), std::string::npos);
        // The back key takes the question away and leaves the panel open.
        game.send({{"cmd", "key"}, {"key", "back"}});
        s = game.state();
        EXPECT_TRUE(s["dialogs"].empty());
        EXPECT_TRUE(s["statistics"]["panel"]["shown"].get<bool>());
        mustTap(game, "ButtonResetStatistics");
        mustTap(game, "ButtonCancel");
        s = statistics(game);
        EXPECT_EQ(s["drawOne"], before["drawOne"]);
        EXPECT_EQ(s["drawThree"], before["drawThree"]);

        mustTap(game, "ButtonResetStatistics");
        mustTap(game, "ButtonOk");
        s = statistics(game);
        EXPECT_EQ(s["drawOne"]["played"], 0);
        EXPECT_EQ(s["panel"]["values"][0], "0");
        EXPECT_TRUE(s["panel"]["bars"].empty());
        EXPECT_EQ(s["drawThree"], before["drawThree"]);
    }
    DriverProcess game({"--scene", "Menu"}, dir);
    menu(game);
    const Json s = statistics(game);
    EXPECT_EQ(s["games"], 5) << "the reset is durable";
    EXPECT_EQ(s["drawOne"]["played"], 0);
    std::filesystem::remove_all(dir);
}

TEST(Statistics, RowsThatAreNotGamesAreSkippedWithALogLine) {
    const auto dir = storeWithGames("foreign", 2);
    writeRows(
        dir,
        "('yesterday', 0, 100, 60, 1, 5), (1766000000, 7, 100, 60, 1, 5), (1766000000, 0, NULL, 60, 0, 5),"
        "(1766000000, 0, 2.5, 60, 0, 5), (1766000000, 1, 100, -3, 1, 5), (1766000000, 0, 500, 60, 1, 5)");
    DriverProcess game({"--scene", "Menu"}, dir);
    menu(game);
    Json s = game.state();
    EXPECT_EQ(s["statistics"]["games"], 5);
    EXPECT_EQ(s["statistics"]["drawOne"]["played"], 3);
    for (const char* why : {"5: date is not an integer", "6: drawThree is 7", "7: score is not an",
                            "8: score is not an", "9: a negative date"})
        EXPECT_TRUE(logged(s["log"], std::string("Statistics: skipped game row ") + why))
            << why << s["log"].dump();
    // Said once, however often the figures are read.
    s = game.state();
    EXPECT_FALSE(logged(s["log"], "Statistics: skipped"));
    mustTap(game, "ButtonStatistics");
    EXPECT_TRUE(statistics(game)["panel"]["shown"].get<bool>());
    // A game played now joins the rows.
    mustTap(game, "ButtonCloseStatistics");
    mustTap(game, "ButtonPlay");
    game.step(0.8);
    dealEnds(game);
    drawOnce(game);
    mustTap(game, "ButtonBackToMenu");
    mustTap(game, "ButtonOk");
    game.step(1.8);
    EXPECT_EQ(statistics(game)["games"], 6);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cascade::test
