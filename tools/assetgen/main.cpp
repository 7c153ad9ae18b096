// cascade_asset_generator OUTPUT_DIR FONT_DIR [RESOURCE_PREFIX...]
// Writes every image and sound of the game under OUTPUT_DIR (or only those whose resource path starts with
// one of the prefixes). Exits non-zero when anything could not be made.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "AssetGenerator.h"
#include "FontLibrary.h"

int main(int argc, char** argv) {
    using namespace cascade::assetgen;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR FONT_DIR [RESOURCE_PREFIX...]\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    {
        const FontLibrary fonts(argv[2]);
        if (fonts.ready()) {
            const std::vector<std::string> prefixes(argv + 3, argv + argc);
            ok = AssetGenerator(argv[1], fonts).run(prefixes, std::thread::hardware_concurrency());
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("assets %s in %.2f s\n", ok ? "written" : "FAILED", seconds);
    return ok ? 0 : 1;
}
