// Images: halved copies made as draws need them, and a file's pixels read again for a copy made later.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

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

// The pixels a texture shows at its full size, read back through a software renderer.
std::vector<Uint32> drawnPixels(Texture& texture) {
    SDL_Surface* screen =
        SDL_CreateRGBSurfaceWithFormat(0, texture.width(), texture.height(), 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(screen);
    SDL_RenderCopy(renderer, texture.forSize(renderer, static_cast<float>(texture.width())), nullptr,
                   nullptr);
    const auto* first = static_cast<const Uint32*>(screen->pixels);
    std::vector<Uint32> pixels(first, first + screen->w * screen->h);
    texture.releaseUploads();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(screen);
    return pixels;
}

// An image decoded on the background thread is the one its texture shows, even when the file has gone by
// the time the texture first needs it; a path that could not be decoded ahead is read (and reported) on
// first use as before.
TEST(Texture, ImagesDecodedAheadAreTheOnesDrawn) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("cascade-ahead-" + std::to_string(getpid()));
    fs::create_directories(root / "Textures");
    fs::copy_file(fs::path(CASCADE_TEST_ASSET_DIR) / "Textures/Back.png", root / "Textures/Ahead.png",
                  fs::copy_options::overwrite_existing);
    Assets::setRoot(root);
    TextureCache::decodeAhead({"Textures/Ahead", "Textures/Missing"});
    TextureCache::finishDecodingAhead();
    fs::remove(root / "Textures/Ahead.png");
    Texture ahead("Textures/Ahead");
    Texture missing("Textures/Missing");
    EXPECT_EQ(ahead.width(), 360);
    EXPECT_FALSE(missing.valid());
    Assets::setRoot(CASCADE_TEST_ASSET_DIR);
    Texture direct("Textures/Back");
    EXPECT_EQ(drawnPixels(ahead), drawnPixels(direct));
    fs::remove_all(root);
}

}  // namespace
}  // namespace cascade::test
