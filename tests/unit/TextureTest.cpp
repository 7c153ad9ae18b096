// Images: halved copies made as draws need them, and a file's pixels read again for a copy made later.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/Assets.h"
#include "platform/Texture.h"

namespace cascade::test {
namespace {

TEST(Texture, EachSizeGetsItsOwnCopyAndALaterOneReadsTheFileAgain) {
    Assets::setRoot(CASCADE_TEST_ASSET_DIR);
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(screen);
    ASSERT_NE(renderer, nullptr);
    Texture face("Textures/Set/0_1");
    ASSERT_EQ(face.width(), 360);
    // A card drawn at its usual size uses the copy of half the width; drawn large, the image itself. The
    // second is made after the first let go of the decoded pixels.
    const struct {
        float pixels;
        int width;
    } cases[] = {{110, 180}, {300, 360}, {40, 45}, {110, 180}};
    for (const auto& c : cases) {
        SDL_Texture* level = face.forSize(renderer, c.pixels);
        ASSERT_NE(level, nullptr) << c.pixels;
        int w = 0, h = 0;
        SDL_QueryTexture(level, nullptr, nullptr, &w, &h);
        EXPECT_EQ(w, c.width) << c.pixels;
    }
    EXPECT_EQ(face.width(), 360);
    face.releaseUploads();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(screen);
}

}  // namespace
}  // namespace cascade::test
