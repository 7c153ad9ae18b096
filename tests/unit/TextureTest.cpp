// Images: halved copies made as draws need them, and a file's pixels read again for a copy made later.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>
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

// The texels of a texture uploaded to a software renderer, copied without blending to the top-left corner of
// its surface and read back.
std::vector<Uint32> texels(SDL_Renderer* renderer, SDL_Texture* texture) {
    int w = 0, h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    const SDL_Rect at{0, 0, w, h};
    SDL_RenderCopy(renderer, texture, nullptr, &at);
    std::vector<Uint32> out(static_cast<size_t>(w) * h);
    SDL_RenderReadPixels(renderer, &at, SDL_PIXELFORMAT_RGBA32, out.data(), w * 4);
    return out;
}

// A copy made at the image's own size samples every pixel at its centre, so it is the image itself; it is
// kept while that size is asked for, and another size makes another copy. Only an image without any
// transparent pixel counts as opaque.
TEST(Texture, ACopyAtItsOwnSizeIsTheImageItselfAndStaysUntilAnotherSize) {
    Assets::setRoot(CASCADE_TEST_ASSET_DIR);
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 360, 504, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(screen);
    Texture back("Textures/Back");
    SDL_Texture* own = back.atSize(renderer, 360, 504);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(back.atSize(renderer, 360, 504), own);
    const std::vector<Uint32> copied = texels(renderer, own);
    EXPECT_EQ(copied, texels(renderer, back.forSize(renderer, 360)));
    EXPECT_NE(copied, std::vector<Uint32>(copied.size(), 0));
    SDL_Texture* smaller = back.atSize(renderer, 108, 151);
    ASSERT_NE(smaller, nullptr);
    int w = 0, h = 0;
    SDL_QueryTexture(smaller, nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 108);
    EXPECT_EQ(h, 151);
    EXPECT_FALSE(back.opaque());
    Texture felt("Textures/Felt");
    ASSERT_NE(felt.atSize(renderer, 64, 36), nullptr);
    EXPECT_TRUE(felt.opaque());
    back.releaseUploads();
    felt.releaseUploads();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(screen);
}

// The pixels a texture shows at its full size, drawn through a software renderer of its own.
std::vector<Uint32> drawnPixels(Texture& texture) {
    SDL_Surface* screen =
        SDL_CreateRGBSurfaceWithFormat(0, texture.width(), texture.height(), 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(screen);
    std::vector<Uint32> pixels =
        texels(renderer, texture.forSize(renderer, static_cast<float>(texture.width())));
    texture.releaseUploads();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(screen);
    return pixels;
}

// A fresh asset folder whose Textures hold copies of the card back under the given file names.
std::filesystem::path folderOfBacks(const std::string& folder, std::initializer_list<const char*> names) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / (folder + "-" + std::to_string(getpid()));
    fs::create_directories(root / "Textures");
    for (const char* name : names)
        fs::copy_file(fs::path(CASCADE_TEST_ASSET_DIR) / "Textures/Back.png", root / "Textures" / name,
                      fs::copy_options::overwrite_existing);
    return root;
}

// An image decoded on the background thread is the one its texture shows, and so is its copy made ahead at
// the size it is drawn at, even when the file has gone by the time the texture first needs them; a path that
// could not be decoded ahead is read (and reported) on first use as before.
TEST(Texture, ImagesDecodedAheadAreTheOnesDrawn) {
    namespace fs = std::filesystem;
    const fs::path root = folderOfBacks("cascade-ahead", {"Ahead.png", "AheadSized.png"});
    Assets::setRoot(root);
    TextureCache::decodeAhead({{"Textures/Ahead"}, {"Textures/AheadSized", 108, 151}, {"Textures/Missing"}});
    TextureCache::finishDecodingAhead();
    fs::remove(root / "Textures/Ahead.png");
    fs::remove(root / "Textures/AheadSized.png");
    Texture ahead("Textures/Ahead");
    Texture aheadSized("Textures/AheadSized");
    Texture missing("Textures/Missing");
    EXPECT_EQ(ahead.width(), 360);
    EXPECT_EQ(aheadSized.width(), 360);
    EXPECT_FALSE(missing.valid());
    Assets::setRoot(CASCADE_TEST_ASSET_DIR);
    Texture direct("Textures/Back");
    const std::vector<Uint32> shown = drawnPixels(ahead);
    EXPECT_EQ(shown, drawnPixels(direct));
    EXPECT_NE(shown, std::vector<Uint32>(shown.size(), 0));
    // The copy at the size asked for was made ahead too.
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 360, 504, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(screen);
    const std::vector<Uint32> sized = texels(renderer, aheadSized.atSize(renderer, 108, 151));
    EXPECT_EQ(sized.size(), 108u * 151u);
    EXPECT_EQ(sized, texels(renderer, direct.atSize(renderer, 108, 151)));
    aheadSized.releaseUploads();
    direct.releaseUploads();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(screen);
    fs::remove_all(root);
}

// While the thread decodes its images, another image is decoded on the spot: reading it does not wait for
// the thread, which only the first of its own images needed does.
TEST(Texture, OtherImagesAreReadWithoutWaitingForTheImagesDecodedAhead) {
    namespace fs = std::filesystem;
    const fs::path root = folderOfBacks("cascade-ahead-other", {"Ahead.png", "Other.png"});
    Assets::setRoot(root);
    TextureCache::decodeAhead({{"Textures/Ahead", 108, 151}});
    EXPECT_TRUE(TextureCache::decodingAhead("Textures/Ahead"));
    EXPECT_FALSE(TextureCache::decodingAhead("Textures/Other"));
    Texture other("Textures/Other");
    EXPECT_EQ(other.width(), 360);
    EXPECT_TRUE(TextureCache::decodingAhead("Textures/Ahead"));
    Texture ahead("Textures/Ahead");
    EXPECT_EQ(ahead.width(), 360);
    EXPECT_FALSE(TextureCache::decodingAhead("Textures/Ahead"));
    TextureCache::finishDecodingAhead();
    Assets::setRoot(CASCADE_TEST_ASSET_DIR);
    fs::remove_all(root);
}

}  // namespace
}  // namespace cascade::test
