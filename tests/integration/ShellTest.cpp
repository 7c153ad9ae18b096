// The app shell driven through the driver: first run, splash, menu, scene flow, dialogs, exit flow, update
// offer, options and orientation.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <optional>

#include "DriverProcess.h"

namespace cascade::test {
namespace {

using Json = nlohmann::json;

// These are the addresses expected in linksOpened by tests that start the game without a config
// file or a link option of their own.
const char* const kPrivacy = "https://cascade-game.example/privacy";
const char* const kStore = "https://cascade-game.example/store";
const char* const kFeedback = "https://cascade-game.example/feedback";

// A missing "ok" reads as false, so an answer of an unexpected shape counts as a refusal.
bool ok(const Json& answer) {
    return answer.value("ok", false);
}

// This returns the answer unchecked, for tests that expect a click to be refused, such as one on a
// covered button.
Json click(DriverProcess& game, const std::string& name) {
    return game.send({{"cmd", "click"}, {"object", name}});
}

// The ASSERT returns from this helper alone; the calling test carries on with the failure
// recorded.
void mustClick(DriverProcess& game, const std::string& name) {
    const Json answer = click(game, name);
    ASSERT_TRUE(ok(answer)) << name << ": " << answer.dump();
}

// An object that does not exist counts as inactive, so a false result does not prove that the name
// is right.
bool active(DriverProcess& game, const std::string& name) {
    const Json o = game.send({{"cmd", "object"}, {"name", name}});
    return o.value("exists", false) && o.value("active", false);
}

// An object without a text gives an empty string instead of an exception.
std::string text(DriverProcess& game, const std::string& name) {
    return game.send({{"cmd", "object"}, {"name", name}}).value("text", "");
}

// Null stands for a key that was not written, which the first-run and rating tests tell apart from
// a stored false or 0.
Json setting(DriverProcess& game, const std::string& key) {
    const Json settings = game.send({{"cmd", "settings"}})["settings"];
    return settings.contains(key) ? settings[key]["value"] : Json();
}

// The three setters name the type explicitly, because the command takes it apart from the value.
// Their ASSERTs end the setter and not the test.
void setInt(DriverProcess& game, const std::string& key, int value) {
    ASSERT_TRUE(ok(game.send({{"cmd", "set_setting"}, {"key", key}, {"type", "int"}, {"value", value}})));
}
void setBool(DriverProcess& game, const std::string& key, bool value) {
    ASSERT_TRUE(ok(game.send({{"cmd", "set_setting"}, {"key", key}, {"type", "bool"}, {"value", value}})));
}
void setString(DriverProcess& game, const std::string& key, const std::string& value) {
    ASSERT_TRUE(ok(game.send({{"cmd", "set_setting"}, {"key", key}, {"type", "string"}, {"value", value}})));
}

// The whole line has to match. Use loggedPrefix where the end of the line varies.
bool logged(const Json& log, const std::string& line) {
    return std::any_of(log.begin(), log.end(), [&](const Json& l) { return l == line; });
}
bool loggedPrefix(const Json& log, const std::string& prefix) {
    // Searching backwards from position 0 can match at the very start alone, so this is a
    // starts-with test that does not scan the rest of the line.
    return std::any_of(log.begin(), log.end(),
                       [&](const Json& l) { return l.get<std::string>().rfind(prefix, 0) == 0; });
}

// The one visible dialog (its board, title, message and button labels), or nullopt.
std::optional<Json> dialog(const Json& state) {
    const Json& dialogs = state["dialogs"];
    if (dialogs.empty()) return std::nullopt;
    // An EXPECT is used because a fatal assertion cannot stand in a function that returns a value.
    // With several dialogs open the failure is recorded and the last one is returned.
    EXPECT_EQ(dialogs.size(), 1u) << dialogs.dump();
    // The dialog is copied into the optional, so callers may pass a temporary state, as in
    // dialog(game.state()).
    return dialogs.back();
}

// The order is the one the driver reports, and callers compare it exactly, so swapped buttons fail
// too.
std::vector<std::string> labels(const Json& dialog) {
    std::vector<std::string> out;
    for (const Json& b : dialog["buttons"]) out.push_back(b["label"]);
    return out;
}

// A fresh installation opens the menu with the policy panel over it; closing it shows the nickname panel,
// which stays until a nickname is saved.
void dismissFirstRun(DriverProcess& game) {
    game.step(0.05);  // the first frames lay the interface out for the screen
    // The policy has to be closed first, because the nickname panel opens only after that.
    mustClick(game, "ButtonPolicyClose");
    ASSERT_TRUE(ok(game.send({{"cmd", "type"}, {"object", "InputFieldName"}, {"text", "Ann"}})));
    mustClick(game, "ButtonSaveName");
}

// The last card of a pile is its top one. The pile must not be empty, since back() has nothing to
// return then.
std::string topCard(const Json& state, const std::string& pile) {
    return state["piles"][pile].back()[0];
}

// ---- start-up

TEST(ShellStartUp, FirstRunWritesDefaultsAndShowsThePolicyThenASecondLaunchKeepsTheChoices) {
    const auto dir = freshDataDir("shell-first-run");
    {
        // No scene is named, so this start goes through the splash like a normal launch.
        DriverProcess game({}, dir, DriverProcess::Setup{.soundOn = false});
        EXPECT_EQ(game.state()["scene"], "Splash");
        EXPECT_TRUE(setting(game, "play_again").is_null());  // nothing is written before the menu
        // The splash lasts one second, so 1.1 s is just inside the menu.
        game.step(1.1);
        Json s = game.state();
        ASSERT_EQ(s["scene"], "Menu");
        EXPECT_TRUE(logged(s["log"], "Hello Play Again False!"));
        // The log line above still says False while the stored value is already true: the menu
        // reports the old value and stores the new one for the next launch.
        EXPECT_EQ(setting(game, "play_again"), true);
        EXPECT_EQ(setting(game, "drawCards"), 0);
        EXPECT_EQ(setting(game, "sound"), true);
        EXPECT_EQ(setting(game, "endAnimation"), true);
        EXPECT_TRUE(active(game, "Policy_obj"));
        // The two first-run panels come one after the other; the nickname panel waits for the
        // policy to be closed.
        EXPECT_FALSE(active(game, "Input_Name"));

        // At 1.1 + 1.8 = 2.9 s the overlay is gone. Before that it would take the clicks.
        game.step(1.8);  // the fade-in is over
        mustClick(game, "ButtonPolicyLink");
        s = game.state();
        EXPECT_EQ(s["linksOpened"], Json::array({kPrivacy}));
        EXPECT_TRUE(logged(s["log"], "Policy clicked!"));
        // Reading the policy does not count as closing it.
        EXPECT_TRUE(active(game, "Policy_obj"));
        mustClick(game, "ButtonPolicyClose");
        EXPECT_FALSE(active(game, "Policy_obj"));
        EXPECT_TRUE(active(game, "Input_Name"));
        const Json typed = game.send({{"cmd", "type"}, {"object", "InputFieldName"}, {"text", "Ann"}});
        ASSERT_TRUE(ok(typed)) << typed.dump();
        EXPECT_EQ(typed["text"], "Ann");
        mustClick(game, "ButtonSaveName");
        EXPECT_FALSE(active(game, "Input_Name"));

        mustClick(game, "ButtonOptions");
        // The three choices made here all differ from the defaults checked above. If the second
        // launch wrote the defaults again, each of its checks would show it.
        ASSERT_TRUE(ok(game.send({{"cmd", "toggle"}, {"object", "Sound"}, {"on", false}})));
        ASSERT_TRUE(ok(game.send({{"cmd", "select"}, {"object", "DrawCards"}, {"index", 1}})));
        ASSERT_TRUE(ok(game.send({{"cmd", "toggle"}, {"object", "EndAnimation"}, {"on", false}})));
    }
    {
        DriverProcess game({}, dir, DriverProcess::Setup{.soundOn = false});
        game.step(1.1);
        const Json s = game.state();
        ASSERT_EQ(s["scene"], "Menu");
        EXPECT_TRUE(logged(s["log"], "Hello Play Again True!"));
        // This makes sure that the first-run branch did not run as well.
        EXPECT_FALSE(logged(s["log"], "Hello Play Again False!"));
        EXPECT_FALSE(active(game, "Policy_obj"));
        EXPECT_EQ(setting(game, "sound"), false);
        EXPECT_EQ(setting(game, "drawCards"), 1);
        EXPECT_EQ(setting(game, "endAnimation"), false);
        game.step(1.8);
        mustClick(game, "ButtonOptions");
        EXPECT_EQ(text(game, "Label"), "3 cards");  // the drop-down's caption shows the stored mode
    }
    std::filesystem::remove_all(dir);
}

TEST(ShellStartUp, ThePolicyComesBackAtEachMenuUntilItIsClosedOnce) {
    const auto dir = freshDataDir("shell-policy");
    {
        DriverProcess game({"--scene", "Menu"}, dir);
        EXPECT_TRUE(active(game, "Policy_obj"));
        // By now play_again is stored but policyClosed is not, which is the state the next launch
        // has to deal with.
        game.quit();  // the first run ends before the panel is closed
    }
    {
        DriverProcess game({"--scene", "Menu"}, dir);
        game.step(0.05);
        // The app no longer takes this for a first run, yet the panel shows: it depends on
        // policyClosed and not on play_again.
        EXPECT_TRUE(logged(game.state()["log"], "Hello Play Again True!"));
        EXPECT_TRUE(active(game, "Policy_obj"));
        EXPECT_FALSE(active(game, "Input_Name"));
        EXPECT_FALSE(ok(click(game, "ButtonPlay")));  // the panel covers the menu
        // The refused click on ButtonPlay must not have counted as closing the panel.
        EXPECT_TRUE(setting(game, "policyClosed").is_null());
    }
    {
        DriverProcess game({"--scene", "Game-Landscape"}, dir);
        // This start skips the menu, and 3.2 s is enough for the deal to end before the table is
        // left.
        game.step(3.2);
        mustClick(game, "ButtonBackToMenu");
        mustClick(game, "ButtonOk");
        game.step(0.8);
        ASSERT_EQ(game.state()["scene"], "Menu");
        EXPECT_TRUE(active(game, "Policy_obj")) << "a new menu shows it again";
        // With the 0.8 s before it, this gives the new menu's overlay time to clear, so that the
        // panel can be clicked.
        game.step(1.5);  // the fade-in is over
        mustClick(game, "ButtonPolicyClose");
        EXPECT_EQ(setting(game, "policyClosed"), true);
        EXPECT_TRUE(active(game, "Input_Name"));
        ASSERT_TRUE(ok(game.send({{"cmd", "type"}, {"object", "InputFieldName"}, {"text", "Ann"}})));
        mustClick(game, "ButtonSaveName");
        mustClick(game, "ButtonPlay");
        // The two parts are the fade from the menu to the table and then the deal.
        game.step(0.8 + 3.2);
        mustClick(game, "ButtonBackToMenu");
        mustClick(game, "ButtonOk");
        game.step(0.8);
        ASSERT_EQ(game.state()["scene"], "Menu");
        // The same process comes back to the menu, so this checks the choice within one run; the
        // next block checks it across a restart.
        EXPECT_FALSE(active(game, "Policy_obj"));
    }
    {
        DriverProcess game({"--scene", "Menu"}, dir);
        EXPECT_FALSE(active(game, "Policy_obj"));
    }
    std::filesystem::remove_all(dir);
}

TEST(ShellStartUp, SplashHandsOverAfterOneSecondAndTheOverlayClearsFromTwoSeconds) {
    DriverProcess game;
    // Each point gives a time since the start, the scene expected then and how opaque the overlay
    // should be, from 0 for clear to 1 for covering.
    struct Point {
        double at;
        const char* scene;
        double alpha;
    };
    // Times from the start; the fader starts with the splash scene's first frame.
    const Point points[] = {{0.35, "Splash", 0.5}, {0.95, "Splash", 1}, {1.05, "Menu", 1},
                            {1.95, "Menu", 1},     {2.4, "Menu", 0.5},  {2.85, "Menu", 0}};
    double now = 0;
    for (const Point& p : points) {
        // step() takes a duration, so the absolute times are turned into differences: 0.35, then
        // 0.95 - 0.35 = 0.6, then 0.1 and so on.
        game.step(p.at - now);
        now = p.at;
        const Json s = game.state();
        EXPECT_EQ(s["scene"], p.scene) << "at " << p.at;
        // The overlay goes from 1 to 0.5 in about 0.4 s, so a frame of 1/60 s changes it by about
        // 0.02. The tolerance leaves room for a few frames of rounding.
        EXPECT_NEAR(s["fader"].get<double>(), p.alpha, 0.06) << "at " << p.at;
    }
}

TEST(ShellStartUp, TheOverlayTakesEveryTapWhileItShows) {
    DriverProcess game;
    game.step(1.2);
    // At 1.2 s the menu and its panel are already there, so the refusal comes from the overlay and
    // not from a missing button.
    EXPECT_FALSE(ok(click(game, "ButtonPolicyClose")));  // covered by the opaque overlay
    // This reaches 2.9 s, when the overlay has cleared.
    game.step(1.7);
    EXPECT_TRUE(ok(click(game, "ButtonPolicyClose")));
}

TEST(ShellStartUp, LinksAndVersionComeFromAConfigFileAndTheCommandLineWins) {
    const auto dir = freshDataDir("shell-config");
    std::filesystem::create_directories(dir);
    const auto file = dir / "cascade.conf";
    // The lines differ in their spaces around "=", so both ways of writing have to be accepted.
    // The store address is also given on the command line, which shows which of the two wins.
    std::ofstream(file) << "# links of our test deployment\n"
                           "privacy_url = https://example.test/privacy\n"
                           "store_url=https://example.test/store\n"
                           "app_version = 2.5\n";
    DriverProcess game(
        {"--scene", "Menu", "--config", file.string(), "--store-url", "https://cli.test/store"}, dir);
    // This is stored before the first step, so the offer made during that step already compares
    // against 2.6.
    setString(game, "nowVersionAndroid", "2.6");
    game.step(0.1);
    Json s = game.state();
    const auto offer = dialog(s);
    ASSERT_TRUE(offer) << "app 2.5 from the file is older than 2.6";
    // The offer is answered before the policy link is clicked, and linksOpened below keeps that
    // order: store first, then privacy.
    mustClick(game, "ButtonYes");
    mustClick(game, "ButtonPolicyLink");
    s = game.state();
    EXPECT_EQ(s["linksOpened"], Json::array({"https://cli.test/store", "https://example.test/privacy"}));
    // The "v" is added by the app; the file holds just the number.
    EXPECT_EQ(text(game, "Version"), "v2.5");
    game.quit();
    std::filesystem::remove_all(dir);
}

TEST(ShellStartUp, AVersionFromTheConfigFileIsShownAsItIsWritten) {
    const auto dir = freshDataDir("shell-config-markup");
    std::filesystem::create_directories(dir);
    const auto file = dir / "cascade.conf";
    std::ofstream(file) << "app_version = <size=140>2.5</size>\n";
    DriverProcess game({"--scene", "Menu", "--config", file.string()}, dir);
    const Json version = game.send({{"cmd", "object"}, {"name", "Version"}});
    // The tags have to appear among the shown letters. Had they been read as markup, they would be
    // missing from shownText.
    EXPECT_EQ(version["shownText"], "v<size=140>2.5</size>");
    game.quit();
    std::filesystem::remove_all(dir);
}

// Makes a folder unwritable for the game until the guard ends: permission bits, or for root (whom permissions
// do not stop) a read-only bind mount of the folder onto itself. False when neither can be had here.
class ReadOnlyFolder {
public:
    // A failure to mount is not an error here: `made_` stays false and the test can skip itself.
    explicit ReadOnlyFolder(const std::filesystem::path& dir) : dir_(dir) {
        if (geteuid() != 0) {
            // Read and search permission remain, so the game can still open its stored settings,
            // while creating, renaming or deleting entries in the folder fails.
            std::filesystem::permissions(
                dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            made_ = true;
        } else if (mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) == 0) {
            // This is noted before the second call, so the destructor takes the mount away even
            // when making it read-only fails.
            mounted_ = true;
            // Linux does not apply the read-only flag when a bind mount is first made, so a
            // remount is needed. MS_BIND limits the change to this mount and leaves the rest of
            // the file system writable.
            made_ = mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        }
    }
    ~ReadOnlyFolder() {
        // The mount is checked first because `mounted_` can be true while `made_` is false.
        // MNT_DETACH takes the mount out of the tree even if something still has it open.
        if (mounted_)
            umount2(dir_.c_str(), MNT_DETACH);
        else if (made_)
            std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    }
    // A copy would undo the change a second time, and possibly while the original still needs it.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    explicit operator bool() const { return made_; }

private:
    std::filesystem::path dir_;
    // `mounted_` says what has to be undone, `made_` whether the folder really is read-only.
    bool mounted_ = false, made_ = false;
};

TEST(ShellStartUp, AReadOnlyDataFolderKeepsItsStoredChoicesAndSaysOnceThatChangesAreNotSaved) {
    const auto dir = freshDataDir("shell-read-only");
    {
        DriverProcess game({"--scene", "Menu"}, dir, DriverProcess::Setup{.soundOn = false});
        dismissFirstRun(game);
        mustClick(game, "ButtonOptions");
        ASSERT_TRUE(ok(game.send({{"cmd", "toggle"}, {"object", "Sound"}, {"on", false}})));
        ASSERT_TRUE(ok(game.send({{"cmd", "select"}, {"object", "DrawCards"}, {"index", 1}})));
        // A regular end with code 0 shows that the choices were stored without trouble before the
        // folder is closed to writing.
        EXPECT_EQ(game.quit(), 0);
    }
    {
        // The guard is declared before the game, so it is destroyed after it: the folder becomes
        // writable again once the process has ended, and can then be removed.
        const ReadOnlyFolder readOnly(dir);
        // GTEST_SKIP returns from the whole test, so the last block does not run either.
        if (!readOnly) GTEST_SKIP() << "no way to make a folder read-only here";
        DriverProcess game({"--scene", "Menu"}, dir, DriverProcess::Setup{.soundOn = false});
        game.step(0.1);
        Json s = game.state();
        EXPECT_TRUE(logged(s["log"], "Hello Play Again True!"));
        EXPECT_FALSE(active(game, "Policy_obj"));
        // The choices differ from the defaults, so they must have been read from the folder and
        // not filled in anew.
        EXPECT_EQ(setting(game, "sound"), false);
        EXPECT_EQ(setting(game, "drawCards"), 1);
        const auto notSaved = [](const Json& log) {
            return std::count_if(log.begin(), log.end(), [](const Json& l) {
                return l.get<std::string>().find("cannot be saved") != std::string::npos;
            });
        };
        // Exactly one notice is expected for the launch, even though the app has several settings
        // it could try to save.
        EXPECT_EQ(notSaved(s["log"]), 1) << s["log"].dump();
        // Changes work for this run, without a complaint at each save.
        mustClick(game, "ButtonOptions");
        ASSERT_TRUE(ok(game.send({{"cmd", "toggle"}, {"object", "EndAnimation"}, {"on", false}})));
        ASSERT_TRUE(ok(game.send({{"cmd", "select"}, {"object", "DrawCards"}, {"index", 0}})));
        EXPECT_EQ(setting(game, "endAnimation"), false);
        EXPECT_EQ(setting(game, "drawCards"), 0);
        s = game.state();
        // state() hands over the log since the call before, so this count covers just the changes
        // made after the notice.
        EXPECT_EQ(notSaved(s["log"]), 0) << s["log"].dump();
        EXPECT_FALSE(loggedPrefix(s["log"], "Error: "));
        EXPECT_EQ(game.quit(), 0);
    }
    {
        // Nothing of the read-only run reached the store, and the store is intact.
        DriverProcess game({"--scene", "Menu"}, dir, DriverProcess::Setup{.soundOn = false});
        // The value shown here is still the default. The read-only run had switched it off, so a
        // false would mean that its change got through.
        EXPECT_EQ(setting(game, "endAnimation"), true);
        EXPECT_EQ(setting(game, "drawCards"), 1);
        EXPECT_EQ(setting(game, "sound"), false);
    }
    std::filesystem::remove_all(dir);
}

TEST(ShellStartUp, ControlCharactersFromOutsideReachTheLogEscaped) {
    const auto dir = freshDataDir("shell-log-escape");
    {
        DriverProcess game({"--scene", "Menu"}, dir);
        // The newline would start a forged line of its own in the log, and the escape character
        // could control a terminal that shows it. The next launch reads the value back from
        // storage.
        setString(game, "nowVersionAndroid", "1.0\nError: forged line\x1b[2J");
        game.quit();
    }
    {
        DriverProcess game({"--scene", "Menu"}, dir);
        game.step(0.1);
        const Json log = game.state()["log"];
        EXPECT_FALSE(loggedPrefix(log, "Error: forged")) << log.dump();
        // The doubled backslashes stand for one backslash in the log: the newline must appear as
        // the two characters \n and the escape character as \x1b, all on one line.
        EXPECT_TRUE(loggedPrefix(log, "Error format version: \"1.0\\nError: forged line\\x1b[2J\""))
            << log.dump();
        game.quit();
        // The log file is read after the game has ended, so it is complete. It is checked apart
        // from the log given by the driver because it is a second way out for the same text.
        std::ifstream file(dir / "cascade.log");
        std::string line;
        while (std::getline(file, line)) {
            EXPECT_NE(line.rfind("Error: forged", 0), 0u) << line;
            EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        }
    }
    // A config file with raw bytes in a key: the refusal on standard error quotes them escaped.
    const auto file = dir / "cascade.conf";
    std::ofstream(file) << "\x1b]0;owned\x07\xff = 1\n";
    // popen reads standard output alone, so standard error is joined to it to catch the refusal.
    const std::string command = std::string(CASCADE_EXE) + " --driver --config " + file.string() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[512];
    while (const size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // pclose returns a wait status, not the exit code itself, so WEXITSTATUS has to take out the
    // 2.
    EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 2);
    EXPECT_NE(output.find("unknown key \"\\x1b]0;owned\\x07\\xff\""), std::string::npos) << output;
    // The quoted form is checked above; this makes sure that the raw byte does not appear anywhere
    // else in the output.
    EXPECT_EQ(output.find('\x1b'), std::string::npos);
    std::filesystem::remove_all(dir);
}

// ---- scene flow

TEST(ShellFlow, PlayFadesToTheTableAndBackToMenuAsksFirst) {
    DriverProcess game({"--scene", "Menu", "--seed", "3"});
    dismissFirstRun(game);
    mustClick(game, "ButtonPlay");
    Json s = game.state();
    EXPECT_TRUE(logged(s["log"], "Starting Game..."));
    EXPECT_TRUE(logged(s["log"], "Game-Landscape"));
    game.step(0.6);
    // The scene changes between 0.6 s and 0.8 s, once the fade has covered the old one.
    EXPECT_EQ(game.state()["scene"], "Menu");
    game.step(0.2);
    EXPECT_EQ(game.state()["scene"], "Game-Landscape");
    game.step(3.2);  // the overlay clears at 2.2 s and the deal ends
    ASSERT_EQ(game.state()["gameState"], "playing");

    mustClick(game, "ButtonBackToMenu");
    s = game.state();
    auto board = dialog(s);
    ASSERT_TRUE(board);
    EXPECT_EQ((*board)["board"], "NotiBoard");
    EXPECT_EQ((*board)["title"], "Warning");
    EXPECT_EQ((*board)["message"], "Quiting or restarting this game will lost your score.");
    EXPECT_EQ(labels(*board), (std::vector<std::string>{"OK", "Cancel"}));
    // The sounds are those since the state call before the click, so the button makes exactly one.
    EXPECT_EQ(s["sounds"], Json::array({"click"}));
    // The dialog is modal: the table under it takes no taps.
    EXPECT_FALSE(ok(game.send({{"cmd", "tap"}, {"object", topCard(s, "PileDraw")}})));

    mustClick(game, "ButtonCancel");
    s = game.state();
    EXPECT_FALSE(dialog(s));
    // A confirmed exit changes the scene within 0.8 s, so staying for a whole second shows that
    // Cancel started no fade.
    game.step(1);
    EXPECT_EQ(game.state()["scene"], "Game-Landscape");

    mustClick(game, "ButtonBackToMenu");
    mustClick(game, "ButtonOk");
    game.step(0.8);
    s = game.state();
    EXPECT_EQ(s["scene"], "Menu");
    EXPECT_TRUE(logged(s["log"], "Hello Play Again True!"));  // the start-up controller runs again
}

TEST(ShellFlow, NewGameAsksThenReloadsTheTable) {
    DriverProcess game({"--scene", "Game-Portrait", "--seed", "2"});
    game.step(3.2);
    // The count of games goes up as soon as a table is dealt, not when the game is finished.
    EXPECT_EQ(setting(game, "soVanBaiDaChoi"), 1);
    mustClick(game, "NewGameButton");
    ASSERT_TRUE(dialog(game.state()));
    mustClick(game, "ButtonOk");
    game.step(1.4);
    // At 1.4 s the old table is still there and the new game is not counted yet. It counts when
    // the scene loads again, which happens before 1.6 s.
    EXPECT_EQ(setting(game, "soVanBaiDaChoi"), 1);
    game.step(0.2);
    const Json s = game.state();
    EXPECT_EQ(s["scene"], "Game-Portrait");
    // The state "begin" means that the deal is still running, so this is a new table and not the
    // old one kept.
    EXPECT_EQ(s["gameState"], "begin");
    EXPECT_EQ(setting(game, "soVanBaiDaChoi"), 2);
    EXPECT_FALSE(dialog(s));
}

TEST(ShellFlow, AfterAWinNewGameAndBackToMenuGoWithoutAsking) {
    // The lambda lays all 52 cards on the foundations, each from ace to king, and sets the state
    // to gamewon itself, so no move is needed to reach the win.
    const auto wonTable = [] {
        Json piles = Json::object();
        const char* foundations[] = {"PileDiamond", "PileHeart", "PileSpade", "PileClub"};
        for (int suit = 0; suit < 4; ++suit)
            for (int rank = 1; rank <= 13; ++rank)
                piles[foundations[suit]].push_back({std::to_string(suit) + "_" + std::to_string(rank), true});
        return Json{{"cmd", "arrange"}, {"piles", piles}, {"state", "gamewon"}};
    };
    DriverProcess game({"--scene", "Game-Landscape", "--seed", "4"});
    game.step(3.2);
    const Json arranged = game.send(wonTable());
    ASSERT_TRUE(ok(arranged)) << arranged.dump();
    game.step(0.4);
    mustClick(game, "NewGameButton");
    EXPECT_FALSE(dialog(game.state()));
    // No question is asked, so the wait for the reload starts at the click. 1.55 s is enough to
    // reach the new table.
    game.step(1.55);
    Json s = game.state();
    EXPECT_EQ(s["scene"], "Game-Landscape");
    EXPECT_EQ(s["gameState"], "begin");  // a fresh deal
    EXPECT_EQ(setting(game, "soVanBaiDaChoi"), 2);

    // The second deal has to end before the table can be laid out again for the other button.
    game.step(3.5);
    ASSERT_TRUE(ok(game.send(wonTable())));
    game.step(0.4);
    mustClick(game, "ButtonBackToMenu");
    EXPECT_FALSE(dialog(game.state()));
    game.step(0.75);
    EXPECT_EQ(game.state()["scene"], "Menu");
}

// ---- the exit flow

struct ExitCase {
    const char* name;
    // A review count of 0 is not written at all, so the case starts like a fresh installation.
    int games, review;
    bool rated;
    std::vector<const char*> clicks;  // dialog buttons pressed after the back key
    // Null means that no dialog may be left open at the end.
    const char* dialogMessage;        // the dialog left open, or null
    std::vector<const char*> links;
    Json rateUs;  // "rate_us" afterwards (null: never written)
    int reviewAfter;
};

TEST(ShellExit, BackKeyLeadsThroughRatingFeedbackAndExitConfirmation) {
    const char* const rating = "Do you like this game? Please give us 5* on the store.";
    const char* const exitQuestion = "Do you really want to exit game?";
    // Together the cases show the rule: the rating is asked for when the game is not yet rated and
    // the games played have reached the review count. With 9 games and a count of 10 it goes
    // straight to the exit question; with 10 and 10 it asks, and "Later" raises the count to 20.
    const ExitCase cases[] = {
        {"fresh install asks for a rating", 0, 0, false, {}, rating, {}, Json(), 0},
        {"Ok rates and asks to exit", 0, 0, false, {"ButtonYes"}, exitQuestion, {kStore}, true, 0},
        {"No then OK sends feedback and stays",
         0,
         0,
         false,
         {"ButtonNo", "ButtonOk"},
         nullptr,
         {kFeedback},
         true,
         0},
        {"No then Cancel asks to exit on the same board",
         0,
         0,
         false,
         {"ButtonNo", "ButtonCancel"},
         exitQuestion,
         {},
         true,
         0},
        {"Later adds ten to the review count", 3, 0, false, {"ButtonLater"}, exitQuestion, {}, Json(), 10},
        {"Later adds to the stored count, not the games", 3, 20, false, {}, exitQuestion, {}, Json(), 20},
        {"not enough games yet", 9, 10, false, {}, exitQuestion, {}, Json(), 10},
        {"reached the review count", 10, 10, false, {"ButtonLater"}, exitQuestion, {}, Json(), 20},
        {"already rated", 50, 0, true, {}, exitQuestion, {}, true, 0},
        {"Cancel on the exit question keeps the app", 1, 5, false, {"ButtonCancel"}, nullptr, {}, Json(), 5},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new process for each case keeps the settings written by one case out of the next.
        DriverProcess game({"--scene", "Menu"});
        setInt(game, "soVanBaiDaChoi", c.games);
        if (c.review) setInt(game, "soVanReview", c.review);
        if (c.rated) setBool(game, "rate_us", true);
        game.step(0.1);
        // The answer is dropped on purpose: reading the state clears what the start has logged and
        // played.
        game.state();
        ASSERT_TRUE(ok(game.send({{"cmd", "key"}, {"key", "back"}})));
        for (const char* button : c.clicks) mustClick(game, button);
        const Json s = game.state();
        const auto board = dialog(s);
        if (c.dialogMessage) {
            ASSERT_TRUE(board);
            EXPECT_EQ((*board)["message"], c.dialogMessage);
        } else {
            // The dialog is printed if one is open. The check on `board` keeps the message from
            // reading an empty optional.
            EXPECT_FALSE(board) << (board ? board->dump() : "");
        }
        Json links = Json::array();
        for (const char* l : c.links) links.push_back(l);
        EXPECT_EQ(s["linksOpened"], links);
        // Comparing with a null Json requires that the key was not written, so a stored false
        // would fail here.
        EXPECT_EQ(setting(game, "rate_us"), c.rateUs);
        // A count that was not written reads as 0, to match how the cases give it.
        EXPECT_EQ(setting(game, "soVanReview").is_null() ? 0 : setting(game, "soVanReview").get<int>(),
                  c.reviewAfter);
        // Reaching the exit question, or cancelling it, must not end the app.
        EXPECT_FALSE(s["quitRequested"].get<bool>());
    }
}

TEST(ShellExit, TheRatingRequestShowsItsLabelsAndFeedbackStaysOpenUntilTheNextBackKey) {
    DriverProcess game({"--scene", "Menu"});
    game.send({{"cmd", "key"}, {"key", "back"}});
    auto board = dialog(game.state());
    ASSERT_TRUE(board);
    // The rating request needs three buttons and comes on another board than the two-button
    // warning of the play scene.
    EXPECT_EQ((*board)["board"], "NotiBoard3");
    EXPECT_EQ((*board)["title"], "Rate us");
    EXPECT_EQ(labels(*board), (std::vector<std::string>{"Ok", "Later", "No"}));
    mustClick(game, "ButtonNo");
    board = dialog(game.state());
    ASSERT_TRUE(board);
    EXPECT_EQ((*board)["message"], "Would you like to send feedback?");
    EXPECT_EQ(labels(*board), (std::vector<std::string>{"OK", "Cancel"}));
    mustClick(game, "ButtonOk");
    // "rate_us" is set in memory: the next back key goes straight to the exit question.
    game.send({{"cmd", "key"}, {"key", "back"}});
    // dialog() also expects a single open dialog, so the feedback question must not remain beneath
    // the exit question.
    board = dialog(game.state());
    ASSERT_TRUE(board);
    EXPECT_EQ((*board)["message"], "Do you really want to exit game?");
}

TEST(ShellExit, OkFadesOutEndsTheAppAndTheUnsavedRatingReachesStorage) {
    const auto dir = freshDataDir("shell-exit");
    {
        DriverProcess game({"--scene", "Menu"}, dir);
        game.send({{"cmd", "key"}, {"key", "back"}});
        // This rates the game, which sets "rate_us", and leads to the exit question that the next
        // click confirms.
        mustClick(game, "ButtonYes");
        mustClick(game, "ButtonOk");
        game.step(1.15);
        Json s = game.state();
        // At 1.15 s the screen is fully covered but the app has not asked to end yet. The request
        // follows by 1.3 s, so the player does not see the app close on an open scene.
        EXPECT_FALSE(s["quitRequested"].get<bool>());
        EXPECT_NEAR(s["fader"].get<double>(), 1, 1e-6);
        game.step(0.15);
        s = game.state();
        EXPECT_TRUE(s["quitRequested"].get<bool>());
        EXPECT_TRUE(logged(s["log"], "Application quit requested"));
        EXPECT_EQ(game.quit(), 0);
    }
    {
        DriverProcess game({"--scene", "Menu"}, dir);
        // The rating was given just before the exit, so it has to be written on the way out at the
        // latest.
        EXPECT_EQ(setting(game, "rate_us"), true);
        game.send({{"cmd", "key"}, {"key", "back"}});
        const auto board = dialog(game.state());
        ASSERT_TRUE(board);
        EXPECT_EQ((*board)["message"], "Do you really want to exit game?");
    }
    std::filesystem::remove_all(dir);
}

// ---- the update offer

TEST(ShellUpdate, TheMenuOffersAnUpdateOnlyForANewerStoredVersion) {
    struct Case {
        const char* app;
        const char* stored;
        bool offer;
        bool formatError;
    };
    // Parts are compared from left to right, so 1.1 is newer than 1.0.4. A missing part counts as
    // older than a 0, which is why 1.2 is offered 1.2.0. A fourth part counts too, and a part that
    // is not a number on either side gives a format error and no offer.
    const Case cases[] = {
        {"1.0.3", "1.0.4", true, false},     {"1.0.4", "1.0.4", false, false}, {"1.1", "1.0.4", false, false},
        {"1.2", "1.2.0", true, false},       {"1.0.0", "", false, true},       {"1.0.0", "2.x", false, true},
        {"1.0.0.7", "1.0.0.8", true, false}, {"v1", "2.0", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.app) + " vs \"" + c.stored + "\"");
        DriverProcess game({"--scene", "Menu", "--app-version", c.app});
        setString(game, "nowVersionAndroid", c.stored);
        setString(game, "newFeatures", "Faster deals and a new card back.");
        game.step(0.1);
        const Json s = game.state();
        const auto board = dialog(s);
        // The absence of a dialog is checked as well, so an offer for an equal or older version
        // fails.
        EXPECT_EQ(board.has_value(), c.offer);
        if (board) {
            EXPECT_EQ((*board)["title"], "Update Available");
            EXPECT_EQ((*board)["message"], "Faster deals and a new card back.");
            EXPECT_EQ(labels(*board), (std::vector<std::string>{"Ok", "Later", "Cancel"}));
            // The line holds whether an update was cancelled and two counters, all still at their
            // starting values.
            EXPECT_TRUE(logged(s["log"], "New version to update False:0:0"));
        }
        EXPECT_EQ(loggedPrefix(s["log"], "Error format version: "), c.formatError);
    }
}

TEST(ShellUpdate, CancelSilencesTheOfferForTwentyMoreGamesOfTheStoredCount) {
    const auto dir = freshDataDir("shell-update");
    // The launches share one folder, so cancelUpdate and soVanUpdate carry over from one to the
    // next, while the number of games is set anew each time.
    const auto launch = [&](int games, const std::function<void(DriverProcess&, const Json&)>& then) {
        DriverProcess game({"--scene", "Menu", "--app-version", "1.0.0"}, dir);
        setString(game, "nowVersionAndroid", "1.1.0");
        setInt(game, "soVanBaiDaChoi", games);
        game.step(0.1);
        then(game, game.state());
    };
    launch(5, [](DriverProcess& game, const Json& s) {
        ASSERT_TRUE(dialog(s));
        mustClick(game, "ButtonNo");
        EXPECT_EQ(setting(game, "cancelUpdate"), true);
        // Nothing was stored before, so the first Cancel gives 0 + 20 = 20.
        EXPECT_EQ(setting(game, "soVanUpdate"), 20);
        EXPECT_TRUE(s["linksOpened"].empty());
    });
    launch(20, [](DriverProcess&, const Json& s) {
        // After a Cancel the games have to exceed the stored count: 20 is not more than 20, so
        // there is no offer, while the 21 of the next launch brings it back.
        EXPECT_FALSE(dialog(s));
        EXPECT_TRUE(logged(s["log"], "New version to update True:20:20"));
    });
    launch(21, [](DriverProcess& game, const Json& s) {
        ASSERT_TRUE(dialog(s));
        mustClick(game, "ButtonLater");
        // "Later" leaves the count alone, so the offer would return at the next launch.
        EXPECT_EQ(setting(game, "soVanUpdate"), 20);
    });
    launch(100, [](DriverProcess& game, const Json& s) {
        ASSERT_TRUE(dialog(s));
        mustClick(game, "ButtonNo");  // 20 is added to the stored 20, not to the 100 games
        EXPECT_EQ(setting(game, "soVanUpdate"), 40);
    });
    launch(100, [](DriverProcess& game, const Json& s) {
        ASSERT_TRUE(dialog(s));
        // 100 games are more than the stored 40, so the offer shows. Accepting it opens the store
        // and leaves the count as it is.
        mustClick(game, "ButtonYes");
        EXPECT_EQ(game.state()["linksOpened"], Json::array({kStore}));
        EXPECT_EQ(setting(game, "soVanUpdate"), 40);
    });
    std::filesystem::remove_all(dir);
}

// A text from the server of any length and content stays inside the board, between the title and the buttons,
// and inside the screen, and reads as the letters it holds. The board grows with a long text up to the
// screen's height; the text then sizes itself down to half, and what does not fit even so is cut.
TEST(ShellUpdate, TheOfferTextStaysInsideItsBoardAsPlainTextAtAnyLength) {
    std::string sentences;
    // The sentence has 40 characters, so this makes 96,000 of them, and the 360 taken for "several
    // lines" are nine whole sentences.
    for (int i = 0; i < 2400; ++i) sentences += "Faster deals, new card backs and fixes. ";
    struct Case {
        const char* name;
        std::string text;
        // Growth is measured against the first case, so "short" must stay at the head of the list.
        bool grows;
        std::optional<bool> shrinks;  // nullopt: depends on the screen
        bool cut;
    };
    const Case cases[] = {
        {"short", "Faster deals and a new card back.", false, false, false},
        {"markup", "A <size=140>giant</size> <b>bold</b> <color=red>word</color>", false, false, false},
        {"several lines", sentences.substr(0, 360), true, false, false},
        {"one unbroken word", std::string(300, 'W'), true, std::nullopt, false},
        {"far too long", sentences, true, true, true},
    };
    const std::pair<int, int> screens[] = {{1280, 720}, {720, 1280}};
    for (const auto& [width, height] : screens) {
        // Each screen gets its own base, since the board may differ between landscape and
        // portrait.
        float baseHeight = 0;  // the board's height for a short text
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width) + "x" + std::to_string(height));
            DriverProcess game({"--scene", "Menu", "--app-version", "1.0.0", "--size",
                                std::to_string(width) + "x" + std::to_string(height)});
            setString(game, "nowVersionAndroid", "1.1.0");
            setString(game, "newFeatures", c.text);
            game.step(0.1);
            // A frame is drawn before the state is read, because the checks below need the
            // measured layout.
            ASSERT_TRUE(ok(game.send({{"cmd", "render"}})));
            const auto board = dialog(game.state());
            ASSERT_TRUE(board);
            EXPECT_EQ((*board)["message"], c.text);
            // This holds for the text that is cut as well: the cut shows in messageCut, not in
            // messageShown.
            EXPECT_EQ((*board)["messageShown"], c.text);  // tags are letters, not markup
            const Json& layout = (*board)["layout"];
            ASSERT_TRUE(layout.is_object()) << board->dump();
            // The driver gives a rectangle as left, bottom, width and height with y pointing up,
            // so right and top have to be added up.
            const auto edges = [](const Json& r) {
                const float x = r[0], y = r[1], w = r[2], h = r[3];
                return std::array<float, 4>{x, y, x + w, y + h};  // left, bottom, right, top
            };
            const auto lines = edges(layout["messageLines"]), frame = edges(layout["board"]);
            const auto rule = edges(layout["rule"]), buttons = edges(layout["buttons"]);
            // The screen is 10 units high, from -5 to 5, and its width follows its shape: 5 * 1280
            // / 720 is about 8.89 in landscape and 5 * 720 / 1280 about 2.81 in portrait. The
            // float factor comes first, so there is no integer division.
            const float halfWidth = 5.f * width / height, eps = 1e-3f;
            // Lines of no width would meet all the bounds below, so the text must take up some
            // room.
            EXPECT_GT(lines[2] - lines[0], 0);
            EXPECT_GE(lines[0], frame[0] - eps);
            EXPECT_LE(lines[2], frame[2] + eps);
            // The rule lies under the title, so the top of the text may reach its lower edge and
            // no further.
            EXPECT_LE(lines[3], rule[1] + eps) << "runs over the title";
            EXPECT_GE(lines[1], buttons[3] - eps) << "runs over the buttons";
            EXPECT_GE(frame[0], -halfWidth - eps);
            EXPECT_LE(frame[2], halfWidth + eps);
            EXPECT_GE(frame[1], -5 - eps);
            EXPECT_LE(frame[3], 5 + eps);
            const float boardHeight = frame[3] - frame[1];
            // Zero means not measured yet, as a board that is shown has some height.
            if (baseHeight == 0) baseHeight = boardHeight;
            // The first case is compared with itself, which gives false and fits its `grows`.
            EXPECT_EQ(boardHeight > baseHeight + eps, c.grows) << layout.dump();
            const float scale = layout["messageScale"];
            // This asks whether an expectation was given, not whether it is true; the value itself
            // is compared inside.
            if (c.shrinks) {
                EXPECT_EQ(scale < 1, *c.shrinks) << layout.dump();
            }
            // Half size is the lower limit, so a longer text is cut and not made smaller still.
            EXPECT_GE(scale, 0.5f);
            EXPECT_EQ(layout["messageCut"], c.cut);
        }
    }
}

// Counters near the int limit stay there: the prompts that "Later" and "Cancel" silenced stay silent.
TEST(ShellCounters, StoredCountersStopAtTheLimitInsteadOfTurningNegative) {
    constexpr int kMax = std::numeric_limits<int>::max();
    {
        DriverProcess game({"--scene", "Menu"});
        // The games are above the review count, so the rating is asked for. "Later" would add 10
        // to kMax - 5 and pass the limit, so the count has to stop at kMax.
        setInt(game, "soVanBaiDaChoi", kMax - 1);
        setInt(game, "soVanReview", kMax - 5);
        game.send({{"cmd", "key"}, {"key", "back"}});
        ASSERT_TRUE(dialog(game.state()));
        mustClick(game, "ButtonLater");
        EXPECT_EQ(setting(game, "soVanReview"), kMax);
        // The exit question has to be closed before the back key can be tried again.
        mustClick(game, "ButtonCancel");
        game.send({{"cmd", "key"}, {"key", "back"}});
        const auto board = dialog(game.state());
        ASSERT_TRUE(board);
        // kMax - 1 games are fewer than kMax, so no rating is asked for. A count that had wrapped
        // to a negative number would lie below any number of games and bring the request back.
        EXPECT_EQ((*board)["message"], "Do you really want to exit game?");
    }
    const auto dir = freshDataDir("shell-counters");
    for (int launch = 0; launch < 2; ++launch) {
        DriverProcess game({"--scene", "Menu", "--app-version", "1.0.0"}, dir);
        if (launch == 0) {
            setString(game, "nowVersionAndroid", "1.1.0");
            setBool(game, "cancelUpdate", true);
            // The offer shows because kMax - 2 games are more than kMax - 15. Cancel then adds 20,
            // which would pass the limit by 5.
            setInt(game, "soVanUpdate", kMax - 15);
            setInt(game, "soVanBaiDaChoi", kMax - 2);
        }
        game.step(0.1);
        const auto board = dialog(game.state());
        if (launch == 1) {
            // The second launch reads the stored values: kMax - 2 games do not exceed kMax, so the
            // offer stays away.
            EXPECT_FALSE(board) << "the cancelled offer came back";
            break;
        }
        ASSERT_TRUE(board);
        mustClick(game, "ButtonNo");
        EXPECT_EQ(setting(game, "soVanUpdate"), kMax);
    }
    std::filesystem::remove_all(dir);
    {
        DriverProcess game({"--scene", "Game-Landscape"});
        // This is set before the deal runs, so the game just started counts up to exactly kMax and
        // the new game after it has to leave the count there.
        setInt(game, "soVanBaiDaChoi", kMax - 1);
        game.step(3.2);
        EXPECT_EQ(setting(game, "soVanBaiDaChoi"), kMax);
        mustClick(game, "NewGameButton");
        mustClick(game, "ButtonOk");
        game.step(1.6);
        EXPECT_EQ(game.state()["gameState"], "begin");
        EXPECT_EQ(setting(game, "soVanBaiDaChoi"), kMax);
    }
}

// ---- options and orientation

TEST(ShellOptions, TheSwitchesAndTheDrawModeAreStoredAtOnceAndTheNextGameDrawsThree) {
    DriverProcess game({"--scene", "Menu", "--seed", "8"});
    dismissFirstRun(game);
    EXPECT_FALSE(active(game, "PopupOptions"));
    mustClick(game, "ButtonOptions");
    EXPECT_TRUE(active(game, "PopupOptions"));
    ASSERT_TRUE(ok(game.send({{"cmd", "toggle"}, {"object", "EndAnimation"}, {"on", false}})));
    // The setting is read right after the switch, with the popup still open, so closing it is not
    // what stores the choice.
    EXPECT_EQ(setting(game, "endAnimation"), false);
    ASSERT_TRUE(ok(game.send({{"cmd", "toggle"}, {"object", "Sound"}, {"on", false}})));
    EXPECT_EQ(setting(game, "sound"), false);
    // This drops the clicks heard so far, so that the empty list below speaks for the feedback
    // button alone.
    game.state();
    mustClick(game, "ButtonFeedback");
    Json s = game.state();
    EXPECT_TRUE(s["sounds"].empty());  // sound is off from the very next request
    EXPECT_EQ(s["linksOpened"], Json::array({kFeedback}));
    ASSERT_TRUE(ok(game.send({{"cmd", "toggle"}, {"object", "Sound"}, {"on", true}})));
    // The switch that turns the sound on is itself heard, so the new value applies before its own
    // click is played.
    EXPECT_EQ(game.state()["sounds"], Json::array({"click"}));

    const Json selected = game.send({{"cmd", "select"}, {"object", "DrawCards"}, {"index", 1}});
    ASSERT_TRUE(ok(selected)) << selected.dump();
    EXPECT_EQ(selected["value"], 1);
    EXPECT_EQ(setting(game, "drawCards"), 1);
    mustClick(game, "ButtonCloseOptions");
    EXPECT_FALSE(active(game, "PopupOptions"));

    mustClick(game, "ButtonPlay");
    game.step(0.8 + 3.2);
    s = game.state();
    ASSERT_EQ(s["gameState"], "playing");
    ASSERT_TRUE(ok(game.send({{"cmd", "tap"}, {"object", topCard(s, "PileDraw")}})));
    // One tap on the stock turns three cards, so the mode chosen in the menu has reached the new
    // game.
    EXPECT_EQ(game.state()["piles"]["PileWaste"].size(), 3u);
}

// The game draws one card for a stored 0 and three for anything else; the options show the same.
TEST(ShellOptions, TheDrawModeShownIsTheOneTheGamePlaysForAnyStoredValue) {
    const std::pair<int, const char*> cases[] = {
        {0, "1 card"}, {1, "3 cards"}, {-1, "3 cards"}, {7, "3 cards"}};
    // The value is written in one process and read in the next, since the options should show what
    // a launch finds in storage.
    for (const auto& [stored, caption] : cases) {
        SCOPED_TRACE(stored);
        const auto dir = freshDataDir("shell-draw-mode");
        {
            DriverProcess game({"--scene", "Menu"}, dir);
            setInt(game, "drawCards", stored);
            // These three settings keep the first-run panels from covering ButtonOptions in the
            // second process.
            setBool(game, "play_again", true);
            setBool(game, "policyClosed", true);
            setString(game, "playerName", "Ann");
            game.quit();
        }
        DriverProcess game({"--scene", "Menu"}, dir);
        game.step(0.05);
        mustClick(game, "ButtonOptions");
        EXPECT_EQ(text(game, "Label"), caption);
        // The app may store another number for the same mode, so only the difference between zero
        // and non-zero is compared.
        EXPECT_EQ(setting(game, "drawCards").get<int>() != 0, stored != 0);
        game.quit();
        std::filesystem::remove_all(dir);
    }
}

TEST(ShellOrientation, TheButtonCyclesAutoLandscapePortraitAndStoresEachPress) {
    DriverProcess game({"--scene", "Menu"});
    dismissFirstRun(game);
    EXPECT_EQ(text(game, "ButtonOrientationCaption"), "Auto");
    EXPECT_EQ(setting(game, "orientation"), 0);  // the control writes the choice it applied back
    struct Step {
        int stored;
        const char* label;
        bool portraitAllowed, landscapeAllowed;
    };
    // The list follows the presses: from Auto, stored as 0, to 1, to 2 and back to 0.
    const Step steps[] = {
        {1, "Landscape", false, true}, {2, "Portrait", true, false}, {0, "Auto", true, true}};
    for (const Step& step : steps) {
        mustClick(game, "ButtonOrientation");
        EXPECT_EQ(setting(game, "orientation"), step.stored);
        EXPECT_EQ(text(game, "ButtonOrientationCaption"), step.label);
        const Json s = game.state();
        // The screen setting itself stays on auto; the choice works through the directions that
        // autorotation allows, checked next.
        EXPECT_EQ(s["screenOrientation"], "auto");
        EXPECT_EQ(s["autorotate"]["portrait"], step.portraitAllowed);
        EXPECT_EQ(s["autorotate"]["landscapeLeft"], step.landscapeAllowed);
    }
    // A value the app never writes changes nothing.
    setInt(game, "orientation", 5);
    mustClick(game, "ButtonOrientation");
    // The press neither corrects the 5 nor moves on from it, and the caption stays at the "Auto"
    // of the last known choice.
    EXPECT_EQ(setting(game, "orientation"), 5);
    EXPECT_EQ(text(game, "ButtonOrientationCaption"), "Auto");
}

TEST(ShellOrientation, PlayPicksTheSceneFromTheChoiceAndHowTheDeviceIsHeld) {
    struct Case {
        int orientation;
        const char* physical;
        const char* scene;
    };
    // With 0 the way the device is held decides, and a device lying flat gets landscape. 1 and 2
    // fix the scene whichever way it is held, and an unknown value such as 7 gives landscape even
    // when held upright.
    const Case cases[] = {
        {0, "flat", "Game-Landscape"},      {0, "portrait", "Game-Portrait"},
        {0, "landscape", "Game-Landscape"}, {1, "portrait", "Game-Landscape"},
        {2, "landscape", "Game-Portrait"},  {2, "flat", "Game-Portrait"},
        {7, "portrait", "Game-Landscape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.orientation) + " held " + c.physical);
        DriverProcess game({"--scene", "Menu"});
        dismissFirstRun(game);
        // The choice changes while the menu is open, so ButtonPlay must read the setting when it
        // is pressed and not when the menu loads.
        setInt(game, "orientation", c.orientation);
        ASSERT_TRUE(ok(game.send({{"cmd", "orientation"}, {"physical", c.physical}})));
        mustClick(game, "ButtonPlay");
        game.step(0.8);
        EXPECT_EQ(game.state()["scene"], c.scene);
    }
}

TEST(ShellDriver, NewCommandsRefuseBadInputClearly) {
    DriverProcess game({"--scene", "Menu"});
    // Among the cases are missing fields, wrong types, unknown names and commands sent to the
    // wrong kind of control.
    const std::string lines[] = {
        R"({"cmd":"click"})",
        R"({"cmd":"click","object":"NoSuchThing"})",
        R"({"cmd":"click","object":"Logo"})",
        R"({"cmd":"click","object":"ButtonFeedback"})",  // inside the closed popup
        R"({"cmd":"type","object":"ButtonPlay","text":"x"})",
        R"({"cmd":"type","object":"InputFieldName"})",
        R"({"cmd":"select","object":"DrawCards","index":2})",
        R"({"cmd":"select","object":"DrawCards","index":"1"})",
        R"({"cmd":"select","object":"Sound","index":0})",
        R"({"cmd":"toggle","object":"Sound","on":"yes"})",
        R"({"cmd":"toggle","object":"DrawCards","on":true})",
        R"({"cmd":"orientation","physical":"sideways"})",
        R"({"cmd":"orientation"})",
    };
    for (const auto& line : lines) {
        // The lines are sent as written, so the driver has to handle their missing fields and
        // wrong types itself.
        const Json answer = game.sendLine(line);
        EXPECT_FALSE(ok(answer)) << line;
        // A refusal has to give its reason, not just a false "ok".
        EXPECT_FALSE(answer.value("error", "").empty()) << line;
    }
    // The refused selections and switches must leave no trace: the draw mode still has its default
    // and the menu is still open, so the process also survived all the lines.
    EXPECT_EQ(setting(game, "drawCards"), 0);
    EXPECT_EQ(game.state()["scene"], "Menu");
}

}  // namespace
}  // namespace cascade::test
