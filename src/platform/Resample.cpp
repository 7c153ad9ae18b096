#include "platform/Resample.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace cascade {
namespace {

const uint8_t* rowOf(const SDL_Surface* surface, int y) {
    return static_cast<const uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
}

uint8_t* rowOf(SDL_Surface* surface, int y) {
    return static_cast<uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
}

}  // namespace

SDL_Surface* halve(const SDL_Surface* src) {
    const int w = std::max(1, src->w / 2), h = std::max(1, src->h / 2);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!dst) return nullptr;
    // The alpha values as fractions, computed once: a partly transparent pixel is blended in float with
    // the very operations (and so the very roundings) the mip levels have always been made with.
    static const auto fractions = [] {
        std::array<float, 256> out{};
        for (int i = 0; i < 256; ++i) out[static_cast<size_t>(i)] = static_cast<float>(i) / 255.f;
        return out;
    }();
    for (int y = 0; y < h; ++y) {
        const uint8_t* top = rowOf(src, std::min(src->h - 1, 2 * y));
        const uint8_t* bottom = rowOf(src, std::min(src->h - 1, 2 * y + 1));
        uint8_t* out = rowOf(dst, y);
        for (int x = 0; x < w; ++x) {
            const std::ptrdiff_t left = std::ptrdiff_t{8} * x,
                                 right = std::ptrdiff_t{4} * std::min(src->w - 1, 2 * x + 1);
            const uint8_t* p[4] = {top + left, top + right, bottom + left, bottom + right};
            uint8_t* q = out + std::ptrdiff_t{4} * x;
            const unsigned alphas = p[0][3] + p[1][3] + p[2][3] + p[3][3];
            if (alphas == 4 * 255) {
                // All four opaque: the weights are all one, and the float sums are exact.
                for (int c = 0; c < 3; ++c)
                    q[c] = static_cast<uint8_t>((p[0][c] + p[1][c] + p[2][c] + p[3][c]) / 4);
                q[3] = 255;
                continue;
            }
            if (alphas == 0) {
                q[0] = q[1] = q[2] = q[3] = 0;
                continue;
            }
            float acc[4] = {0, 0, 0, 0};
            for (const uint8_t* pixel : p) {
                const float a = fractions[pixel[3]];
                acc[0] += pixel[0] * a;
                acc[1] += pixel[1] * a;
                acc[2] += pixel[2] * a;
                acc[3] += a;
            }
            const float a = acc[3] / 4;
            for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(std::min(255.f, acc[c] / acc[3]));
            q[3] = static_cast<uint8_t>(std::lround(a * 255.f));
        }
    }
    return dst;
}

SDL_Surface* resample(const SDL_Surface* src, int width, int height, bool& opaque) {
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!dst) return nullptr;
    struct Tap {
        int first, second;
        uint32_t weight;  // the second one's weight of 256
    };
    const auto taps = [](int from, int to) {
        std::vector<Tap> out(static_cast<size_t>(to));
        for (int i = 0; i < to; ++i) {
            // Source position of this pixel's centre, in 1/256 of a pixel, less half a pixel.
            const int64_t at = (int64_t{2 * i + 1} * from * 256) / (int64_t{2} * to) - 128;
            const int whole = static_cast<int>(at >> 8);
            const int first = std::clamp(whole, 0, from - 1), second = std::clamp(whole + 1, 0, from - 1);
            out[static_cast<size_t>(i)] = {first, second, at < 0 ? 0u : static_cast<uint32_t>(at & 255)};
        }
        return out;
    };
    const std::vector<Tap> columns = taps(src->w, width), rows = taps(src->h, height);
    const size_t rowValues = static_cast<size_t>(src->w) * 4;
    uint8_t alpha = 255;
    for (int y = 0; y < src->h; ++y) {
        const uint8_t* row = rowOf(src, y);
        for (size_t i = 3; i < rowValues; i += 4) alpha &= row[i];
    }
    opaque = alpha == 255;
    // Separably: the two source rows are blended first, unrounded (at most 255 * 256 fits 16 bits), then
    // the two columns, with one rounding at the end, which gives exactly the two-dimensional blend.
    const auto resampleRows = [&](int firstRow, int endRow) {
        std::vector<uint16_t> blended(rowValues);
        for (int y = firstRow; y < endRow; ++y) {
            const Tap& row = rows[static_cast<size_t>(y)];
            const uint8_t* top = rowOf(src, row.first);
            const uint8_t* bottom = rowOf(src, row.second);
            const auto upper = static_cast<uint16_t>(256 - row.weight),
                       lower = static_cast<uint16_t>(row.weight);
            uint16_t* mixed = blended.data();
            for (size_t i = 0; i < rowValues; ++i)
                mixed[i] = static_cast<uint16_t>(top[i] * upper + bottom[i] * lower);
            uint8_t* out = rowOf(dst, y);
            for (int x = 0; x < width; ++x) {
                const Tap& column = columns[static_cast<size_t>(x)];
                const uint16_t* left = mixed + size_t{4} * static_cast<size_t>(column.first);
                const uint16_t* right = mixed + size_t{4} * static_cast<size_t>(column.second);
                const uint32_t leftWeight = 256 - column.weight, rightWeight = column.weight;
                uint8_t* q = out + std::ptrdiff_t{4} * x;
                for (int c = 0; c < 4; ++c)
                    q[c] =
                        static_cast<uint8_t>((left[c] * leftWeight + right[c] * rightWeight + 32768u) >> 16);
            }
        }
    };
    // A copy the size of a screen (the felt's, which the first frame waits for) is made in bands of rows on
    // a few threads; each row depends on the source alone, so the pixels are the same.
    constexpr int64_t kPixelsPerBand = int64_t{128} * 1024;
    constexpr int64_t kMostBands = 8;
    const int64_t threads = std::max(1u, std::thread::hardware_concurrency());
    const int bands = static_cast<int>(
        std::clamp(int64_t{width} * height / kPixelsPerBand, int64_t{1}, std::min(kMostBands, threads)));
    std::vector<std::thread> helpers;
    for (int band = 1; band < bands; ++band) {
        const int first = height * band / bands, end = height * (band + 1) / bands;
        try {
            helpers.emplace_back(resampleRows, first, end);
        } catch (const std::system_error&) {
            resampleRows(first, end);  // no thread to be had: this one does the band
        }
    }
    resampleRows(0, height / bands);
    for (std::thread& helper : helpers) helper.join();
    return dst;
}

}  // namespace cascade
