#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/Assets.h"
#include "platform/Display.h"
#include "platform/Image.h"
#include "platform/Renderer.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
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

// Headless, the display walks the scene for the textures of its images before it makes the frame's target,
// so that the images decoded for them are let go before the frame's largest buffers exist: the walk makes
// the felt's copy at the screen's size and the pile frame's halved level, and draws nothing.
TEST(Display, EveryImageIsUploadedByAWalkBeforeTheFrame) {
    Assets::setRoot(CASCADE_TEST_ASSET_DIR);
    Display& display = Display::instance();
    ASSERT_TRUE(display.open(true, 320, 180, "test"));
    const auto felt = std::make_shared<Texture>("Textures/Felt");
    const auto frame = std::make_shared<Texture>("Textures/frame1");
    SceneObject& table = SceneManager::sceneRoot().CreateChild("Table");
    table.setSize({1, 1});
    Image& feltImage = table.AddComponent<Image>();
    feltImage.sprite = felt;
    feltImage.atScreenSize = true;
    SceneObject& pile = SceneManager::sceneRoot().CreateChild("Pile");
    pile.setSize({1, 1});
    pile.AddComponent<Image>().sprite = frame;
    display.renderer()->makeUploads();
    EXPECT_TRUE(felt->hasUploads());
    EXPECT_TRUE(frame->hasUploads());
    EXPECT_EQ(display.framesDrawn(), 0);
    SceneManager::shutdown();
    display.close();
}

}  // namespace
}  // namespace cascade
