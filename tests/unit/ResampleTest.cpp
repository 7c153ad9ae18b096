// Halving and resampling: the fast loops give the pixels of the plain per-pixel formulas they replaced.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/Resample.h"

namespace cascade::test {
namespace {

// A surface of random pixels: opaque, clear and partly transparent ones mixed, as along a card's edge.
SDL_Surface* randomSurface(int width, int height, uint32_t seed, bool opaque = false) {
    // RGBA32 means the byte order R, G, B, A on any machine, which is why alpha is at 4 * x + 3
    // below.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(s->pixels) + std::ptrdiff_t{s->pitch} * y;
        for (int i = 0; i < width * 4; ++i) row[i] = static_cast<uint8_t>(random());
        if (opaque) {
            for (int x = 0; x < width; ++x) row[4 * x + 3] = 255;
        } else {
            for (int x = 0; x < width; ++x) {
                // Of the three kinds, 0 becomes clear, 1 opaque, and 2 keeps the random alpha it
                // already has. Clear pixels keep their random colour, so a filter that forgot to
                // weight colour by alpha would let it show in the result.
                const uint32_t kind = random() % 3;
                if (kind < 2) row[4 * x + 3] = kind == 0 ? 0 : 255;
            }
        }
    }
    return s;
}

const uint8_t* pixel(const SDL_Surface* s, int x, int y) {
    return static_cast<const uint8_t*>(s->pixels) + std::ptrdiff_t{s->pitch} * y + std::ptrdiff_t{4} * x;
}

// The 2x2 box on premultiplied colour in float, pixel by pixel, as the mip levels were first made.
std::vector<uint8_t> halvedByFormula(const SDL_Surface* src) {
    // Sizes round down but never below 1: 7 x 5 gives 3 x 2, and the odd last column and row are
    // not read.
    const int w = std::max(1, src->w / 2), h = std::max(1, src->h / 2);
    std::vector<uint8_t> out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    // The clamp matters only for a side of length 1, where both samples fall on
                    // the same column or row.
                    const uint8_t* p =
                        pixel(src, std::min(src->w - 1, 2 * x + dx), std::min(src->h - 1, 2 * y + dy));
                    const float a = p[3] / 255.f;
                    // Colour is summed weighted by alpha and later divided by the alpha sum, so
                    // clear pixels add nothing. One opaque pixel of 200 beside three clear ones
                    // gives 200, not 50, with alpha 63.75 rounded to 64.
                    for (int c = 0; c < 3; ++c) acc[c] += p[c] * a;
                    acc[3] += a;
                }
            }
            const float a = acc[3] / 4;
            // Colour is cut down to a whole number while alpha below is rounded, and halve has to
            // do the same to match exactly. A block that is wholly clear gives 0 and avoids
            // dividing by zero.
            for (int c = 0; c < 3; ++c)
                out.push_back(static_cast<uint8_t>(a > 0 ? std::min(255.f, acc[c] / acc[3]) : 0));
            out.push_back(static_cast<uint8_t>(std::lround(a * 255.f)));
        }
    }
    return out;
}

// Bilinear at a GPU's sample positions, each output pixel from its four source pixels at once.
std::vector<uint8_t> resampledByFormula(const SDL_Surface* src, int width, int height) {
    // Finds the two source pixels around the centre of output pixel i, and the weight of the
    // second in 256ths. Going from 5 to 64, pixel 32 lies at 650 - 128 = 522, so it blends pixels
    // 2 and 3 with weight 10. Pixel 0 lies at -118, before the first centre, so both taps clamp to
    // pixel 0 and the weight is 0.
    const auto tap = [](int i, int from, int to, int& first, int& second) {
        const int64_t at = (int64_t{2 * i + 1} * from * 256) / (int64_t{2} * to) - 128;
        const int whole = static_cast<int>(at >> 8);
        first = std::clamp(whole, 0, from - 1);
        second = std::clamp(whole + 1, 0, from - 1);
        return at < 0 ? 0 : static_cast<int>(at & 255);
    };
    std::vector<uint8_t> out;
    for (int y = 0; y < height; ++y) {
        int y0 = 0, y1 = 0;
        const int wy = tap(y, src->h, height, y0, y1);
        for (int x = 0; x < width; ++x) {
            int x0 = 0, x1 = 0;
            const int wx = tap(x, src->w, width, x0, x1);
            for (int c = 0; c < 4; ++c) {
                // The four weights add up to 65536, so adding 32768 before the shift rounds to the
                // nearest value. With wx = 128 and wy = 0, pixels of 10 and 20 blend to 15.
                const int64_t sum = int64_t{pixel(src, x0, y0)[c]} * (256 - wx) * (256 - wy) +
                                    int64_t{pixel(src, x1, y0)[c]} * wx * (256 - wy) +
                                    int64_t{pixel(src, x0, y1)[c]} * (256 - wx) * wy +
                                    int64_t{pixel(src, x1, y1)[c]} * wx * wy;
                out.push_back(static_cast<uint8_t>((sum + 32768) >> 16));
            }
        }
    }
    return out;
}

// Leaves out the padding at the end of each row, so two surfaces with different pitches can still
// be compared.
std::vector<uint8_t> pixelsOf(const SDL_Surface* s) {
    std::vector<uint8_t> out;
    for (int y = 0; y < s->h; ++y)
        out.insert(out.end(), pixel(s, 0, y), pixel(s, 0, y) + std::ptrdiff_t{4} * s->w);
    return out;
}

TEST(Resample, HalvingMatchesTheBoxFilterOnPremultipliedColour) {
    const struct {
        int width, height;
        bool opaque;
    } cases[] = {{360, 504, false}, {180, 252, true}, {7, 5, false},
                 {1, 9, false},     {6, 1, true},     {1, 1, false}};
    for (const auto& c : cases) {
        // The seed comes from the size, so each case has its own pixels and they are the same on
        // every run.
        SDL_Surface* src =
            randomSurface(c.width, c.height, static_cast<uint32_t>(c.width * 31 + c.height), c.opaque);
        SDL_Surface* half = halve(src);
        ASSERT_NE(half, nullptr);
        EXPECT_EQ(half->w, std::max(1, c.width / 2));
        EXPECT_EQ(half->h, std::max(1, c.height / 2));
        EXPECT_TRUE(pixelsOf(half) == halvedByFormula(src)) << c.width << " x " << c.height;
        SDL_FreeSurface(half);
        SDL_FreeSurface(src);
    }
}

TEST(Resample, ACopyAtAnySizeIsTheBilinearBlendOfItsFourSourcePixels) {
    const struct {
        int fromW, fromH, toW, toH;
        bool opaque;
    } cases[] = {
        {1024, 64, 1280, 45, true},   // the felt's shape: wider, and fewer rows
        {180, 252, 108, 151, false},  // a card from its halved level
        {37, 23, 37, 23, false},      // its own size
        {5, 3, 64, 40, false},        // much larger
        {9, 9, 1, 1, false},           {1, 1, 3, 2, true},
        {1024, 1024, 1280, 720, true},  // the felt at the screen's size: made in bands on several threads
        {300, 200, 1001, 997, false},   // bands of rows that do not divide evenly
    };
    for (const auto& c : cases) {
        SDL_Surface* src = randomSurface(c.fromW, c.fromH, static_cast<uint32_t>(c.fromW + c.toW), c.opaque);
        // Starts as the wrong answer, so the check below passes only if resample sets it.
        bool opaque = !c.opaque;
        SDL_Surface* copy = resample(src, c.toW, c.toH, opaque);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(opaque, c.opaque);
        EXPECT_TRUE(pixelsOf(copy) == resampledByFormula(src, c.toW, c.toH))
            << c.fromW << " x " << c.fromH << " to " << c.toW << " x " << c.toH;
        // At the source's own size every sample falls on a pixel centre and all second weights are
        // 0, so the copy has to equal the source byte for byte.
        if (c.fromW == c.toW && c.fromH == c.toH) {
            EXPECT_TRUE(pixelsOf(copy) == pixelsOf(src));
        }
        SDL_FreeSurface(copy);
        SDL_FreeSurface(src);
    }
}

}  // namespace
}  // namespace cascade::test
