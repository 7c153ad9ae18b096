// The paused table through the driver: the clock stops and the cards cannot be seen, checked on the pixels
// of the screenshots.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "PlayTable.h"

namespace cascade::test {
namespace {

struct Pixel {
    int r = 0, g = 0, b = 0;
};

// The pixel of a screenshot at a world position: the camera shows 10 units vertically around the origin.
Pixel pixelAt(const std::filesystem::path& png, float x, float y) {
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) throw std::runtime_error("cannot read " + png.string());
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    const float perUnit = static_cast<float>(rgba->h) / 10;
    const int px = static_cast<int>(static_cast<float>(rgba->w) / 2 + x * perUnit);
    const int py = static_cast<int>(static_cast<float>(rgba->h) / 2 - y * perUnit);
    const auto* p = static_cast<const Uint8*>(rgba->pixels) + static_cast<ptrdiff_t>(py) * rgba->pitch +
                    static_cast<ptrdiff_t>(px) * 4;
    const Pixel out{p[0], p[1], p[2]};
    SDL_FreeSurface(rgba);
    return out;
}

bool cardPaper(Pixel p) {
    return p.r > 200 && p.g > 190 && p.b > 170;
}

// Whether two pixels look alike (the felt shades a little across the screen).
bool alike(Pixel a, Pixel b) {
    return std::abs(a.r - b.r) < 14 && std::abs(a.g - b.g) < 14 && std::abs(a.b - b.b) < 14;
}

TEST(Pause, ThePausedTableShowsNoCardAndTheClockStops) {
    for (const char* size : {"1280x720", "720x1280"}) {
        SCOPED_TRACE(size);
        const bool portrait = std::string(size) == "720x1280";
        DriverProcess game(
            {"--seed", "3", "--scene", portrait ? "Game-Portrait" : "Game-Landscape", "--size", size});
        game.send({{"cmd", "frames"}, {"n", 60}, {"dt", 0.1}});
        // Twos face up in the outer columns, away from the pause board in the middle.
        ASSERT_TRUE(
            game.send(arrangeCommand({{"PileTable1", {"0_2"}}, {"PileTable7", {"1_2"}}}))["ok"].get<bool>());
        game.send({{"cmd", "frames"}, {"n", 1}, {"dt", 0.4}});
        const auto shot = game.dataDir() / "table.png";
        // For each card a point on it, left of its centre between the corner index and the pips (plain
        // paper), and one on the bare felt just right of it, in the gap to the next column.
        std::vector<std::array<float, 2>> places, beside;
        for (const char* card : {"0_2", "1_2"}) {
            const Json object = game.send({{"cmd", "object"}, {"name", card}});
            const float x = object["position"][0].get<float>(), y = object["position"][1].get<float>();
            const float w = object["worldSize"][0].get<float>();
            places.push_back({x - 0.3f * w, y});
            beside.push_back({x + 0.62f * w, y});
        }
        ASSERT_TRUE(game.send({{"cmd", "screenshot"}, {"path", shot.string()}})["ok"].get<bool>());
        for (const auto& at : places) EXPECT_TRUE(cardPaper(pixelAt(shot, at[0], at[1])));

        ASSERT_TRUE(game.send({{"cmd", "tap"}, {"object", "PauseButton"}})["ok"].get<bool>());
        ASSERT_EQ(game.state()["gameState"], "pausing");
        const int time = game.state()["actualTime"].get<int>();
        game.step(3);
        ASSERT_TRUE(game.send({{"cmd", "screenshot"}, {"path", shot.string()}})["ok"].get<bool>());
        // Where the cards lie, the screen looks like where none lies: nothing of them shows through.
        for (size_t i = 0; i < places.size(); ++i) {
            const Pixel on = pixelAt(shot, places[i][0], places[i][1]);
            const Pixel off = pixelAt(shot, beside[i][0], beside[i][1]);
            EXPECT_TRUE(alike(on, off))
                << on.r << "," << on.g << "," << on.b << " against " << off.r << "," << off.g << "," << off.b;
        }
        EXPECT_EQ(game.state()["actualTime"].get<int>(), time);
        // The table comes back with the game.
        ASSERT_TRUE(game.send({{"cmd", "click"}, {"object", "ButtonResume"}})["ok"].get<bool>());
        ASSERT_TRUE(game.send({{"cmd", "screenshot"}, {"path", shot.string()}})["ok"].get<bool>());
        for (const auto& at : places) EXPECT_TRUE(cardPaper(pixelAt(shot, at[0], at[1])));
    }
}

}  // namespace
}  // namespace cascade::test
