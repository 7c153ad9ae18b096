#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/Assets.h"
#include "platform/Display.h"
#include "platform/Renderer.h"
#include "platform/Texture.h"

namespace cascade {
namespace {

std::shared_ptr<Texture> generatedTexture(const std::string& name) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    return Texture::fromSurface(name, surface);
}

// The renderer's textures die with it, so closing the display must leave no texture holding one: neither the
// cached images nor the generated ones the cache never sees. A texture dropped before the close must not be
// visited by it.
TEST(Display, ClosingReleasesTheUploadsOfEveryTexture) {
    Assets::setRoot(CASCADE_TEST_ASSET_DIR);
    Display& display = Display::instance();
    ASSERT_TRUE(display.open(true, 1280, 720, "test"));
    SDL_Renderer* sdl = display.renderer()->sdl();
    const auto cached = TextureCache::get("Textures/Back");
    const auto generated = generatedTexture("(generated)");
    auto dropped = generatedTexture("(dropped)");
    for (Texture* texture : {cached.get(), generated.get(), dropped.get()}) {
        ASSERT_NE(texture->forSize(sdl, 8), nullptr) << texture->name();
        EXPECT_TRUE(texture->hasUploads()) << texture->name();
    }
    dropped.reset();
    display.close();
    EXPECT_FALSE(cached->hasUploads());
    EXPECT_FALSE(generated->hasUploads());
}

}  // namespace
}  // namespace cascade
