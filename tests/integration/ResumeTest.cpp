// The game in progress across restarts, in game processes: kept after every move, continued exactly after a
// kill from the menu's ButtonContinue; forgotten by a new game, by leaving through the warning and by a win;
// a kept game that is not sound is refused with a log line and a new game is dealt.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "DriverProcess.h"
#include "PlayTable.h"

namespace cascade::test {
namespace {

// An answer without an "ok" key counts as refused, because value() falls back to false.
bool ok(const Json& answer) {
    return answer.value("ok", false);
}

// The ASSERT leaves this helper and not the calling test, so after a failed click the test goes on
// with the failure recorded. Fatal assertions need a void function, so the answer cannot be
// returned from here.
void mustClick(DriverProcess& game, const std::string& name) {
    const Json answer = game.send({{"cmd", "click"}, {"object", name}});
    ASSERT_TRUE(ok(answer)) << name << ": " << answer.dump();
}

// A name that does not exist reads as inactive, so EXPECT_FALSE(active(...)) also passes for a
// mistyped name.
bool active(DriverProcess& game, const std::string& name) {
    const Json o = game.send({{"cmd", "object"}, {"name", name}});
    return o.value("exists", false) && o.value("active", false);
}

// A key that is not stored gives a null Json, which tests can tell from a stored false or 0. The
// contains() check comes first because operator[] on a const Json must not be given a missing key.
Json setting(DriverProcess& game, const std::string& key) {
    const Json settings = game.send({{"cmd", "settings"}})["settings"];
    return settings.contains(key) ? settings[key]["value"] : Json();
}

// Whether a log line starts with `prefix` and holds `part`.
bool logged(const Json& log, const std::string& prefix, const std::string& part = {}) {
    // One line has to meet both conditions; the prefix in one line and the part in another do not
    // count.
    return std::any_of(log.begin(), log.end(), [&](const Json& l) {
        const std::string line = l.get<std::string>();
        return line.starts_with(prefix) && line.find(part) != std::string::npos;
    });
}

// The parts of the state a continued game must give back exactly.
Json gameOf(const Json& s) {
    Json out;
    // The log and the sounds are left out, since they belong to one process run. The labels are
    // compared along with ScoreSum and actualTime, so the shown texts must follow the restored
    // values too.
    for (const char* key : {"piles", "scored", "gameState", "ScoreSum", "CardsToDraw", "actualTime",
                            "drawThree", "undoSteps", "scoreLabel", "timeLabel"})
        out[key] = s[key];
    return out;
}

// A game started straight into the play scene on `dir`, with the menu's first-run panels closed for later.
Json playSomeMoves(DriverProcess& game) {
    // These settings stay in the data folder, so that a later process opening the menu on it finds
    // ButtonContinue uncovered.
    for (const char* key : {"play_again", "policyClosed"})
        game.send({{"cmd", "set_setting"}, {"key", key}, {"type", "bool"}, {"value", true}});
    game.send({{"cmd", "set_setting"}, {"key", "playerName"}, {"type", "string"}, {"value", "Ann"}});
    game.send({{"cmd", "frames"}, {"n", 60}, {"dt", 0.1}});  // the deal ends
    for (int i = 0; i < 3; ++i) {
        // The stock is read again in each round because the tap before changed it. The last entry
        // of a pile is its top card, and element 0 of a card is its name.
        const std::string top = game.state()["piles"]["PileDraw"].back()[0];
        EXPECT_TRUE(ok(game.send({{"cmd", "tap"}, {"object", top}})));
        // One long frame ends the card's glide before the next tap.
        game.send({{"cmd", "frames"}, {"n", 1}, {"dt", 0.4}});
    }
    // Three taps make three undo steps and this takes one back, so callers find two. It also makes
    // an undo the last change that has to be kept.
    EXPECT_TRUE(ok(game.send({{"cmd", "undo"}})));
    game.send({{"cmd", "frames"}, {"n", 1}, {"dt", 0.4}});
    return game.state();
}

// Opens the menu on `dir` and presses ButtonContinue; the play scene's state after the fade.
Json continueFromMenu(DriverProcess& game) {
    game.step(1.8);  // the menu's fade-in is over
    // Both checks run in the menu, before the kept game is opened, so they hold for a damaged game
    // as well as for a sound one.
    EXPECT_TRUE(game.state()["savedGame"].get<bool>());
    EXPECT_TRUE(active(game, "ButtonContinue"));
    mustClick(game, "ButtonContinue");
    // The fade to the play scene takes less than 0.8 s, so the state returned is that of the scene
    // shortly after it loaded.
    game.step(0.8);
    return game.state();
}

TEST(Resume, AKilledGameContinuesExactlyFromTheMenuWithItsUndoSteps) {
    const auto dir = freshDataDir("resume-kill");
    Json before;
    {
        DriverProcess game({"--seed", "3", "--scene", "Game-Landscape"}, dir);
        before = playSomeMoves(game);
        // The log line and the two undos checked further down rest on this number, so the test
        // stops here if it differs.
        ASSERT_EQ(before["undoSteps"], 2);
        EXPECT_TRUE(before["savedGame"].get<bool>());
        // The process gets no chance to save on its way out, so the next one can find only what
        // was stored during play.
        game.killHard();
    }
    {
        // No seed is passed here, so a matching table has to come from the data folder and not
        // from dealing the same cards again.
        DriverProcess game({"--scene", "Menu"}, dir);
        Json s = continueFromMenu(game);
        ASSERT_EQ(s["scene"], "Game-Landscape");
        EXPECT_EQ(gameOf(s), gameOf(before));
        EXPECT_TRUE(logged(s["log"], "Saved game continued with 2 undo steps"));
        // The undo steps came along: two undos give the dealt table, and a third one is refused.
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(game.send({{"cmd", "undo"}})["undone"].get<bool>());
        game.send({{"cmd", "frames"}, {"n", 1}, {"dt", 0.4}});
        s = game.state();
        // The two steps left were both taps on the stock, so undoing them empties the waste.
        EXPECT_EQ(s["piles"]["PileWaste"], Json::array());
        EXPECT_FALSE(game.send({{"cmd", "undo"}})["undone"].get<bool>());
        // A game continued is not a game begun.
        EXPECT_EQ(setting(game, "soVanBaiDaChoi"), 1);
    }
    {
        // Without a kill, ending the app keeps the game too, its clock included.
        DriverProcess game({"--scene", "Menu"}, dir);
        // The process before this one ended without killHard and after its undos. Reaching the
        // play scene through ButtonContinue is enough here, as continueFromMenu already expects
        // savedGame to be true.
        const Json s = continueFromMenu(game);
        EXPECT_EQ(s["scene"], "Game-Landscape");
    }
    std::filesystem::remove_all(dir);
}

TEST(Resume, ANewGameAndLeavingThroughTheWarningForgetTheKeptGame) {
    for (const char* button : {"NewGameButton", "ButtonBackToMenu"}) {
        SCOPED_TRACE(button);
        // Each button gets its own folder, so the second round cannot pass on what the first one
        // forgot.
        const auto dir = freshDataDir("resume-leave");
        {
            DriverProcess game({"--seed", "3", "--scene", "Game-Landscape"}, dir);
            playSomeMoves(game);
            mustClick(game, button);
            EXPECT_TRUE(game.state()["savedGame"].get<bool>()) << "the warning alone keeps it";
            // The kept game goes at the OK itself, before the fade that follows has run.
            mustClick(game, "ButtonOk");
            EXPECT_FALSE(game.state()["savedGame"].get<bool>());
            game.step(0.8);
        }
        // A second process shows that the forgetting reached the data folder and not just the
        // memory of the first.
        DriverProcess game({"--scene", "Menu"}, dir);
        game.step(1.8);
        EXPECT_FALSE(game.state()["savedGame"].get<bool>());
        EXPECT_FALSE(active(game, "ButtonContinue"));
        EXPECT_TRUE(active(game, "ButtonPlay"));
        std::filesystem::remove_all(dir);
    }
}

TEST(Resume, AGameGivenUpWhileTheAutoCompleteRunsStaysForgotten) {
    // The auto-complete moves a card every 0.1 s, so it is still moving cards during the 0.8 s fade after
    // the warning's OK.
    PlayTable table(courtsLeftToFinish());
    ASSERT_TRUE(table.tap("ButtonSolve"));
    // Without this check the test would also pass if the auto-complete had not started and there
    // were no later moves to save the game again.
    ASSERT_TRUE(table.state()["solving"].get<bool>());
    ASSERT_TRUE(table.tap("ButtonBackToMenu"));
    ASSERT_TRUE(table.tap("ButtonOk"));
    EXPECT_FALSE(table.state()["savedGame"].get<bool>());
    // Twelve cards at 0.1 s each need about 1.2 s, so at 0.5 s some are still to come and the play
    // scene has not yet been left.
    table.game.step(0.5);  // the routine's moves during the fade
    EXPECT_FALSE(table.state()["savedGame"].get<bool>());
    EXPECT_TRUE(setting(table.game, "savedGame").is_null());
}

TEST(Resume, AWonGameLeavesNothingToContinue) {
    TableSpec layout = foundationsUpTo(13);
    // This takes the king of clubs, 3_13, off its foundation. It must go before it is laid on
    // PileTable1, or the table would name it twice.
    layout["PileClub"].pop_back();
    layout["PileTable1"] = {"3_13"};
    PlayTable table(layout);
    // The laid-out table counts as a kept game before the win, so the false below is a change made
    // by winning.
    EXPECT_TRUE(table.state()["savedGame"].get<bool>());
    ASSERT_TRUE(table.tap("3_13"));
    ASSERT_TRUE(table.tap("3_13"));
    table.game.step(0.1);
    const Json s = table.state();
    ASSERT_EQ(s["gameState"], "gamewon");
    EXPECT_FALSE(s["savedGame"].get<bool>());
    EXPECT_TRUE(setting(table.game, "savedGame").is_null());
}

TEST(Resume, AKeptGameThatIsNotSoundIsRefusedLoggedAndForgotten) {
    const auto dir = freshDataDir("resume-corrupt");
    // The kept game's keys, each read as JSON.
    Json saved = Json::object();
    {
        DriverProcess game({"--seed", "3", "--scene", "Game-Landscape"}, dir);
        playSomeMoves(game);
        const Json settings = game.send({{"cmd", "settings"}})["settings"];
        // The main key and the undo step keys share this prefix. Each value is JSON stored as
        // text, so it is parsed here and dumped again by `texts`.
        for (const auto& [key, entry] : settings.items())
            if (key.starts_with("savedGame")) saved[key] = Json::parse(entry["value"].get<std::string>());
    }
    // Two undo steps give three keys: savedGame, savedGameStep0 and savedGameStep1.
    ASSERT_EQ(saved.size(), 3U) << saved.dump();
    ASSERT_EQ(saved["savedGame"]["undoSteps"], 2);
    // The reference points into the object passed in, so assigning through it changes the caller's
    // copy. A card is a pair of its name and whether it is face up.
    const auto card = [](Json& keys, const char* pile, size_t index) -> Json& {
        return keys["savedGame"]["table"]["piles"][pile][index];
    };
    // The keys to write over the kept ones.
    const auto texts = [](const Json& keys) {
        Json out = Json::object();
        for (const auto& [key, value] : keys.items()) out[key] = value.dump();
        return out;
    };
    struct Corruption {
        const char* what;
        const char* reason;              // what the log line says
        // The kept keys arrive by value, so each case damages its own copy and `saved` stays sound
        // for the next.
        std::function<Json(Json)> make;  // the keys to write, from the kept ones
    };
    const Corruption corruptions[] = {
        {"not JSON", "not a JSON object",
         [](const Json&) {
             return Json{{"savedGame", "{\"table\": [1, 2"}};
         }},
        {"not an object", "not a JSON object",
         [](const Json&) {
             return Json{{"savedGame", "[]"}};
         }},
        {"a card twice", "card given twice",
         [&](Json g) {
             // The count stays at 52, so counting cards alone would not catch this.
             card(g, "PileDraw", 0) = card(g, "PileDraw", 1);
             return texts(g);
         }},
        {"a card missing", "51 given",
         [&](Json g) {
             g["savedGame"]["table"]["piles"]["PileDraw"].erase(0);
             return texts(g);
         }},
        {"a card of no suit", "unknown card: 7_1",
         [&](Json g) {
             card(g, "PileDraw", 0)[0] = "7_1";
             return texts(g);
         }},
        {"a face of the wrong type", "every card must be",
         [&](Json g) {
             // The number 1 is not a JSON boolean, so it must not pass for face up.
             card(g, "PileDraw", 0)[1] = 1;
             return texts(g);
         }},
        {"a score as text", "a table needs",
         [&](Json g) {
             g["savedGame"]["table"]["ScoreSum"] = "12";
             return texts(g);
         }},
        {"a negative clock", "a table needs",
         [&](Json g) {
             g["savedGame"]["table"]["actualTime"] = -5;
             return texts(g);
         }},
        {"a won game", "must be playing or pausing, not gamewon",
         [&](Json g) {
             g["savedGame"]["table"]["gameState"] = "gamewon";
             return texts(g);
         }},
        {"an unknown pile", "unknown pile: PileMoon",
         [&](Json g) {
             g["savedGame"]["table"]["piles"]["PileMoon"] = Json::array();
             return texts(g);
         }},
        {"a face-up stock card", "PileDraw holds a face-up card",
         [&](Json g) {
             card(g, "PileDraw", 0)[1] = true;
             return texts(g);
         }},
        {"a face-down card on a face-up one", "PileTable7 has a face-down card over a face-up one",
         [&](Json g) {
             Json& column = g["savedGame"]["table"]["piles"]["PileTable7"];
             // The dealt column has seven cards with just the last one face up. After the swap the
             // face-up card lies at the bottom with face-down ones over it.
             std::swap(column[0], column[6]);
             return texts(g);
         }},
        {"a foundation out of order", "PileHeart is not an ace-up run",
         [&](Json g) {
             Json& draw = g["savedGame"]["table"]["piles"]["PileDraw"];
             // The card moves from the stock to the foundation, so all 52 are still there once and
             // the order of the foundation is the one thing wrong.
             g["savedGame"]["table"]["piles"]["PileHeart"] = Json::array({Json::array({draw[0][0], true})});
             draw.erase(0);
             return texts(g);
         }},
        {"a broken undo step", "undo step 1: every one of the 52",
         [&](Json g) {
             // Keys count from 0 and messages from 1, so damage to savedGameStep0 is reported as
             // undo step 1.
             g["savedGameStep0"]["table"]["piles"]["PileDraw"].erase(0);
             return texts(g);
         }},
        {"an undo step not JSON", "undo step 2 is not {table, clockLoss}",
         [&](const Json& g) {
             Json out = texts(g);
             // This is set after `texts` has run. Put in earlier, the brace would be dumped as a
             // quoted string, which is valid JSON.
             out["savedGameStep1"] = "{";
             return out;
         }},
        {"an undo step missing", "undo step 3 is missing",
         [&](Json g) {
             // The count now promises three steps while two step keys exist, so the third is the
             // one missing.
             g["savedGame"]["undoSteps"] = 3;
             return texts(g);
         }},
        {"a step count of the wrong type", "a number of undo steps",
         [&](Json g) {
             g["savedGame"]["undoSteps"] = "2";
             return texts(g);
         }},
        {"no clock loss", "a clockLoss",
         [&](Json g) {
             g["savedGame"].erase("clockLoss");
             return texts(g);
         }},
    };
    for (const Corruption& corruption : corruptions) {
        SCOPED_TRACE(corruption.what);
        {
            DriverProcess game({"--scene", "Menu"}, dir);
            const Json writes = corruption.make(saved);
            // One process writes the damaged keys and ends, so that the next one meets them as it
            // would after a real restart.
            for (const auto& [key, text] : writes.items())
                ASSERT_TRUE(ok(
                    game.send({{"cmd", "set_setting"}, {"key", key}, {"type", "string"}, {"value", text}})));
        }
        DriverProcess game({"--seed", "5", "--scene", "Menu"}, dir);
        // The menu still offers the damaged game; the refusal comes when the play scene loads it.
        const Json s = continueFromMenu(game);
        ASSERT_EQ(s["scene"], "Game-Landscape");
        EXPECT_TRUE(
            logged(s["log"], std::string("Warning: Saved game refused and discarded: "), corruption.reason))
            << s["log"].dump();
        EXPECT_EQ(s["gameState"], "begin") << "a new game is dealt instead";
        EXPECT_FALSE(s["savedGame"].get<bool>());
        EXPECT_EQ(s["undoSteps"], 0);
        const Json settings = game.send({{"cmd", "settings"}})["settings"];
        // The step keys must go as well as the main one. This also clears the folder for the next
        // case, which may write fewer keys.
        for (const auto& [key, entry] : settings.items())
            EXPECT_FALSE(key.starts_with("savedGame")) << key << " is left";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cascade::test
