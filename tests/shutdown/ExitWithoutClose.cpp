// Opens the headless display, draws a cached image and a plain rectangle, and returns from main without
// closing anything, as the in-process benchmarks do. Everything left open is torn down by static destructors,
// in an order no one chose; the process must still end with status 0 (and AddressSanitizer must find no use
// of a destroyed object).
#include "platform/Assets.h"
#include "platform/Display.h"
#include "platform/Renderer.h"
#include "platform/Texture.h"

using namespace cascade;

int main() {
    Assets::setRoot(CASCADE_TEST_ASSET_DIR);
    // The display first, as in a real start: the texture cache is made later, so it is destroyed earlier.
    Display& display = Display::instance();
    if (!display.open(true, 1280, 720, "exit")) return 1;
    Renderer& renderer = *display.renderer();
    const auto back = TextureCache::get("Textures/Back");
    renderer.drawTexture(*back, {0, 0, 2, 3}, Affine{}, Color{});
    renderer.fillRect({0, 0, 1, 1}, Affine{}, Color{});
    return back->hasUploads() ? 0 : 1;
}
