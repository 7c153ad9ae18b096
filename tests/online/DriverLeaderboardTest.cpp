// The leaderboard screen of a headless game process against a real cascade-server, through the driver: the
// "leaderboard" state, the "scroll" command, the back key and screenshots in both orientations.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "BoardFiller.h"
#include "DriverProcess.h"
#include "RealServer.h"

namespace cascade::test {
namespace {

using Json = nlohmann::json;

// Pixels that are not the board's paper in the band above a scroll view's frame, right of its caption; the
// object answer gives the frame (its pivot is the bottom centre). The screenshot is 1280x720, 10 world units
// high.
int strayPixels(const std::filesystem::path& png, const Json& view) {
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    if (!loaded) return -1;
    SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    const double ppu = image->h / 10.0;
    const auto px = [&](double x) { return static_cast<int>(image->w / 2.0 + x * ppu); };
    const auto py = [&](double y) { return static_cast<int>(image->h / 2.0 - y * ppu); };
    const double x = view["position"][0], y = view["position"][1];
    const double w = view["worldSize"][0], h = view["worldSize"][1];
    const int top = py(y + h);
    int stray = 0;
    for (int row = top - 40; row < top - 2; ++row) {
        for (int col = px(x); col < px(x + w / 2) - 4; ++col) {
            const auto* p = static_cast<const Uint8*>(image->pixels) +
                            static_cast<ptrdiff_t>(row) * image->pitch + static_cast<ptrdiff_t>(col) * 4;
            if (std::abs(p[0] - 0xf7) > 10 || std::abs(p[1] - 0xf3) > 10 || std::abs(p[2] - 0xe8) > 10)
                ++stray;
        }
    }
    SDL_FreeSurface(image);
    return stray;
}

TEST(DriverLeaderboardTest, TheStateShowsBothListsAndTheScrollCommandMovesThem) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("cascade-driver-leaderboard-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "server");
    std::ofstream(dir / "server" / "config.json") << fillableServerConfig();
    RealServer server(dir / "server", {"--config", (dir / "server" / "config.json").string()});
    const auto port = static_cast<unsigned short>(std::stoi(server.url().substr(17)));
    fillBoard(
        port, 130, [](int i) { return 5000 - 10 * i; },
        [](int i) { return (i == 1 ? "<b>Bold</b>" : "P" + std::to_string(i)) + "|Hanoi|Vietnam|vn.png"; });

    DriverProcess game({"--scene", "Menu", "--backend-url", server.url(), "--location-url",
                        server.url() + "/location", "--flag-url", server.url() + "/flags/"},
                       dir / "game");
    game.send({{"cmd", "wait_online"}, {"seconds", 10}});
    game.send({{"cmd", "click"}, {"object", "ButtonPolicyClose"}});
    game.send({{"cmd", "type"}, {"object", "InputFieldName"}, {"text", "Driver"}});
    ASSERT_EQ(game.send({{"cmd", "click"}, {"object", "ButtonSaveName"}})["ok"], true);
    // Rank 116: place 16 of the block 101 to 131.
    game.send({{"cmd", "set_setting"}, {"key", "score"}, {"type", "long"}, {"value", 5000 - 10 * 115 + 5}});
    EXPECT_FALSE(game.state().contains("leaderboard"));
    ASSERT_EQ(game.send({{"cmd", "click"}, {"object", "ButtonLeaderboard"}})["ok"], true);
    game.send({{"cmd", "wait_online"}, {"seconds", 10}});
    game.step(1);  // the scroll after 0.7 s, and the rows taking the flag fetched meanwhile

    Json board = game.state()["leaderboard"];
    EXPECT_EQ(board["shown"], true);
    EXPECT_EQ(board["title"], "High Score");
    EXPECT_EQ(board["myRankRange"], "(101-131)");
    EXPECT_EQ(board["offlineShown"], false);
    const Json mine = board["MyRank"]["rows"];
    ASSERT_EQ(mine.size(), 31u);
    EXPECT_EQ(mine[15]["rank"], "116");
    EXPECT_EQ(mine[15]["highlighted"], true);
    EXPECT_EQ(mine[15]["score"], "3,855 (Your)");
    EXPECT_EQ(mine[14]["highlighted"], false);
    const Json top = board["Top"]["rows"];
    ASSERT_EQ(top.size(), 100u);
    EXPECT_EQ(top[0]["medal"], "gold");
    EXPECT_EQ(top[2]["medal"], "bronze");
    EXPECT_EQ(top[3]["rank"], "4");
    EXPECT_EQ(top[1]["name"], "<b>Bold</b> from Hanoi - Vietnam");
    EXPECT_EQ(top[0]["score"], "5,000");
    EXPECT_EQ(top[0]["flag"], "vn.png");  // fetched after the first download and shown since
    EXPECT_EQ(top[0]["flagShown"], true);
    EXPECT_NEAR(board["MyRank"]["scroll"].get<double>(), 1 - 15.0 / 31, 1e-3);
    EXPECT_EQ(board["Top"]["scroll"], 1.0);

    game.send({{"cmd", "screenshot"}, {"path", (dir / "leaderboard-landscape.png").string()}});
    // A drag, let go still: the list stays where it was dragged to.
    Json moved = game.send({{"cmd", "scroll"}, {"object", "ScrollTop"}, {"drag", 400}, {"hold", true}});
    EXPECT_EQ(moved["ok"], true);
    EXPECT_NEAR(moved["offset"].get<double>(), 400, 20);
    game.step(1);
    const double held = game.state()["leaderboard"]["Top"]["scrollOffset"];
    EXPECT_NEAR(held, 400, 25);
    // A fling glides on.
    moved = game.send({{"cmd", "scroll"}, {"object", "ScrollTop"}, {"drag", 400}});
    EXPECT_GT(moved["velocity"].get<double>(), 500);
    game.step(2);
    EXPECT_GT(game.state()["leaderboard"]["Top"]["scrollOffset"].get<double>(), held + 500);
    // Rows scrolled out of the list's frame are not drawn over the caption band above it.
    game.send({{"cmd", "screenshot"}, {"path", (dir / "scrolled.png").string()}});
    EXPECT_EQ(strayPixels(dir / "scrolled.png", game.send({{"cmd", "object"}, {"name", "ScrollTop"}})), 0);
    // The wheel, towards the user, moves down the list by steps.
    moved = game.send({{"cmd", "scroll"}, {"object", "ScrollMyRank"}, {"wheel", -2}});
    EXPECT_GT(moved["offset"].get<double>(), 0);
    EXPECT_EQ(game.send({{"cmd", "scroll"}, {"object", "ButtonPlay"}, {"wheel", 1}})["ok"], false);

    game.send({{"cmd", "resize"}, {"width", 720}, {"height", 1280}});
    game.step(0.2);
    game.send({{"cmd", "screenshot"}, {"path", (dir / "leaderboard-portrait.png").string()}});
    EXPECT_GT(std::filesystem::file_size(dir / "leaderboard-portrait.png"), 10000u);

    game.send({{"cmd", "key"}, {"key", "back"}});
    const Json after = game.state();
    EXPECT_EQ(after["leaderboard"]["shown"], false);
    EXPECT_TRUE(after["dialogs"].empty()) << after["dialogs"];
    game.quit();
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cascade::test
