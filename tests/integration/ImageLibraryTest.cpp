// SDL2_image stays out of a game that meets only the generated art, and is loaded when a picture needs it.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "DriverProcess.h"

namespace cascade::test {
namespace {

bool mapsImageLibrary(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return text.find("libSDL2_image") != std::string::npos;
}

TEST(ImageLibrary, LoadedForTheFirstScreenshotNotForTheTable) {
    DriverProcess game({"--scene", "Game-Landscape"});
    game.send({{"cmd", "frames"}, {"n", 1}});
    game.send({{"cmd", "render"}});
    EXPECT_FALSE(mapsImageLibrary(game.pid()));

    const auto shot = game.dataDir() / "table.png";
    ASSERT_TRUE(game.send({{"cmd", "screenshot"}, {"path", shot.string()}})["ok"].get<bool>());
    EXPECT_TRUE(mapsImageLibrary(game.pid()));
    SDL_Surface* written = IMG_Load(shot.c_str());
    ASSERT_NE(written, nullptr) << IMG_GetError();
    EXPECT_EQ(written->w, 1280);
    EXPECT_EQ(written->h, 720);
    SDL_FreeSurface(written);
    EXPECT_EQ(game.quit(), 0);
}

}  // namespace
}  // namespace cascade::test
