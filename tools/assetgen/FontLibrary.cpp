/*
 * Turns a line of text into a Shape centred on the origin. text() looks in the cache first; on a
 * miss, render() has SDL_ttf draw the letters into an oversampled coverage mask, measures their
 * ink and cap height, and builds a DistanceField whose grid spacing brings the mask back to the
 * requested size. Two mutexes split the shared state: mutex_ covers the open fonts and their use
 * in rendering, cacheMutex_ the finished shapes, and they are never held together.
 */
#include "FontLibrary.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "DistanceField.h"

namespace cascade::assetgen {
namespace {

// Mask pixels per output pixel: fine enough for the canvases' supersampling.
constexpr float kOversample = 3.0f;
// DejaVu's cap height is about 0.73 em; only used to pick a point size, the real height is measured.
constexpr float kCapPerPoint = 0.73f;

struct Mask {
    int width = 0;
    int height = 0;
    std::vector<float> alpha;
};

// Writes the surface's alpha into the mask with its top left corner at (left, top); pixels that
// fall outside the mask are dropped.
void blitAlpha(SDL_Surface* glyphs, Mask& mask, int left, int top) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return;
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const unsigned char*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch);
        for (int x = 0; x < argb->w; ++x) {
            const int mx = left + x, my = top + y;
            if (mx < 0 || my < 0 || mx >= mask.width || my >= mask.height) continue;
            float& a = mask.alpha[static_cast<std::size_t>(my) * mask.width + mx];
            // ARGB8888 keeps alpha in the top byte. Taking the larger value lets neighbouring
            // letters overlap without one's transparent box erasing the other's ink.
            a = std::max(a, static_cast<float>(row[x] >> 24) / 255.0f);
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
}

}  // namespace

FontLibrary::FontLibrary(std::string fontDir) : dir_(std::move(fontDir)) {
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "SDL_ttf failed to start: %s\n", TTF_GetError());
        return;
    }
    ready_ = true;
    for (Face f : {Face::SansBold, Face::SerifBold}) {
        if (!std::filesystem::is_regular_file(path(f))) {
            std::fprintf(stderr, "missing font %s\n", path(f).c_str());
            ready_ = false;
        }
    }
}

FontLibrary::~FontLibrary() {
    // The fonts belong to this object and have to be closed while SDL_ttf is still running, so
    // this comes before TTF_Quit.
    for (auto& [key, f] : fonts_) TTF_CloseFont(f);
    TTF_Quit();
}

std::string FontLibrary::path(Face face) const {
    switch (face) {
        case Face::SansBold:
            return dir_ + "/DejaVuSans-Bold.ttf";
        case Face::SerifBold:
            return dir_ + "/DejaVuSerif-Bold.ttf";
    }
    return {};
}

// Call with mutex_ held, since this may add to fonts_. A font that fails to open leaves a null
// slot, so the next request tries again.
TTF_Font* FontLibrary::font(Face face, int pointSize) const {
    auto& slot = fonts_[{face, pointSize}];
    if (!slot) slot = TTF_OpenFont(path(face).c_str(), pointSize);
    return slot;
}

Shape FontLibrary::text(Face face, const std::string& utf8, float capHeight, float tracking) const {
    const auto key = std::make_tuple(face, utf8, capHeight, tracking);
    {
        std::lock_guard lock(cacheMutex_);
        if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    }
    // Rendered with the cache unlocked, so slow text does not hold up other lookups. Two threads
    // may render the same key at once; emplace keeps the first result and both return it.
    Shape shape = render(face, utf8, capHeight, tracking);
    std::lock_guard lock(cacheMutex_);
    return cache_.emplace(key, std::move(shape)).first->second;
}

Shape FontLibrary::render(Face face, const std::string& utf8, float capHeight, float tracking) const {
    // A cap height of 140 gives 140 * 3 / 0.73, so 575 points. The clamp changes only the mask's
    // resolution, because k below scales by the measured cap height.
    const int points =
        std::clamp(static_cast<int>(std::lround(capHeight * kOversample / kCapPerPoint)), 8, 720);
    Mask mask;
    float capPixels = 0.0f, baseline = 0.0f;
    {
        std::lock_guard lock(mutex_);
        TTF_Font* f = ready_ ? font(face, points) : nullptr;
        if (!f) return Shape([](Vec2) { return 1e6f; }, Rect{});
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        TTF_GlyphMetrics32(f, 'H', &minx, &maxx, &miny, &maxy, &advance);
        // The top of a capital H above the baseline is the real cap height; at least 1, since k
        // divides by it.
        capPixels = static_cast<float>(std::max(maxy, 1));
        const int pad = static_cast<int>(capPixels * 0.6f) + 2;
        // Tracking in whole mask pixels: 0.02 at a cap height of 420 gives 8. A value that rounds
        // to 0 takes the kerned path.
        const int gap = static_cast<int>(std::lround(tracking * capPixels));
        // Letters rendered one by one when tracked, otherwise as one run with the font's kerning.
        std::vector<std::string> pieces;
        if (gap == 0) {
            pieces.push_back(utf8);
        } else {
            for (char c : utf8) pieces.emplace_back(1, c);
        }
        // All pieces are rendered before any is copied, because the mask's size depends on their
        // total width and greatest height.
        std::vector<SDL_Surface*> surfaces;
        int total = 0, tallest = 0;
        for (const auto& piece : pieces) {
            SDL_Surface* s = TTF_RenderUTF8_Blended(f, piece.c_str(), SDL_Color{255, 255, 255, 255});
            surfaces.push_back(s);
            if (s) {
                total += s->w;
                tallest = std::max(tallest, s->h);
            }
        }
        total += gap * static_cast<int>(pieces.size() - 1);
        mask.width = total + pad * 2;
        mask.height = tallest + pad * 2;
        mask.alpha.assign(static_cast<std::size_t>(mask.width) * mask.height, 0.0f);
        int pen = pad;
        for (SDL_Surface* s : surfaces) {
            if (!s) continue;
            blitAlpha(s, mask, pen, pad);
            pen += s->w + gap;
            SDL_FreeSurface(s);
        }
        baseline = static_cast<float>(pad + TTF_FontAscent(f));
    }

    // Inclusive bounds of the pixels with at least half coverage. They start inverted, so inkX1
    // stays -1 when nothing is inked, as with a lone space.
    int inkX0 = mask.width, inkX1 = -1, inkY0 = mask.height, inkY1 = -1;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            if (mask.alpha[static_cast<std::size_t>(y) * mask.width + x] >= 0.5f) {
                inkX0 = std::min(inkX0, x);
                inkX1 = std::max(inkX1, x);
                inkY0 = std::min(inkY0, y);
                inkY1 = std::max(inkY1, y);
            }
    if (inkX1 < 0) return Shape([](Vec2) { return 1e6f; }, Rect{});
    const float k = capHeight / capPixels;
    const float cx = (static_cast<float>(inkX0 + inkX1)) * 0.5f;
    // Pixel centres lie on whole numbers, hence the extra half. With the baseline at 500 and a cap
    // height of 420, capitals fill rows 80 to 499, whose middle is 289.5.
    const float cy = baseline - capPixels * 0.5f - 0.5f;
    auto field = std::make_shared<DistanceField>(Vec2{-cx * k, -cy * k}, k, mask.width, mask.height);
    field->fromCoverage(mask.alpha);
    // Half a pixel is added on each side because the ink reaches the outer edges of its border
    // pixels, not just their centres.
    const Rect ink{(static_cast<float>(inkX0) - 0.5f - cx) * k, (static_cast<float>(inkY0) - 0.5f - cy) * k,
                   (static_cast<float>(inkX1) + 0.5f - cx) * k, (static_cast<float>(inkY1) + 0.5f - cy) * k};
    return Shape::fromField(std::move(field), ink);
}

}  // namespace cascade::assetgen
