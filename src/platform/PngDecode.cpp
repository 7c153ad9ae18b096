#include "platform/PngDecode.h"

#include <SDL.h>
#include <libdeflate.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace cascade {
namespace {

constexpr size_t kChannels = 4;

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// A pixel's four channels as one word, so that a row's left-to-right dependency is one step a pixel.
uint32_t loadPixel(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void storePixel(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, sizeof v);
}
// Channel by channel, modulo 256: the sum, and the mean rounded down.
uint32_t addChannels(uint32_t x, uint32_t y) {
    return ((x & 0x7f7f7f7fu) + (y & 0x7f7f7f7fu)) ^ ((x ^ y) & 0x80808080u);
}
uint32_t meanOfChannels(uint32_t x, uint32_t y) {
    return (x & y) + (((x ^ y) >> 1) & 0x7f7f7f7fu);
}

// Undoes one row's filter: raw is the filtered row, above the row decoded before it (zeros for the first).
bool unfilterRow(uint8_t filter, const uint8_t* __restrict raw, const uint8_t* __restrict above,
                 uint8_t* __restrict row, size_t length) {
    switch (filter) {
        case 0:  // None
            std::memcpy(row, raw, length);
            return true;
        case 1: {  // Sub: plus the pixel to the left
            uint32_t left = 0;
            for (size_t i = 0; i < length; i += kChannels) {
                left = addChannels(loadPixel(raw + i), left);
                storePixel(row + i, left);
            }
            return true;
        }
        case 2:  // Up: plus the pixel above
            for (size_t i = 0; i < length; ++i) row[i] = static_cast<uint8_t>(raw[i] + above[i]);
            return true;
        case 3: {  // Average of left and above
            uint32_t left = 0;
            for (size_t i = 0; i < length; i += kChannels) {
                left = addChannels(loadPixel(raw + i), meanOfChannels(left, loadPixel(above + i)));
                storePixel(row + i, left);
            }
            return true;
        }
        case 4:  // Paeth: whichever of left, above and upper left is nearest to left + above - upper left
            for (size_t i = 0; i < kChannels; ++i) row[i] = static_cast<uint8_t>(raw[i] + above[i]);
            for (size_t i = kChannels; i < length; ++i) {
                const int a = row[i - kChannels], b = above[i], c = above[i - kChannels];
                const int toA = b > c ? b - c : c - b, toB = a > c ? a - c : c - a,
                          toC = a + b - 2 * c > 0 ? a + b - 2 * c : 2 * c - a - b;
                const int predicted = toA <= toB && toA <= toC ? a : toB <= toC ? b : c;
                row[i] = static_cast<uint8_t>(raw[i] + predicted);
            }
            return true;
        default:
            return false;
    }
}

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

SDL_Surface* decodeRgbaPng(std::string& bytes, int maxSide) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 8 + 25 || std::memcmp(data, kSignature, 8) != 0) return nullptr;
    // The chunks: IHDR first, the IDAT payloads gathered at the front of the bytes (always behind the
    // chunk being read), IEND last. Every chunk's checksum is checked, as libpng does.
    uint32_t width = 0, height = 0;
    size_t compressed = 0;
    bool ended = false;
    for (size_t at = 8; !ended;) {
        if (size - at < 12) return nullptr;
        const uint32_t length = bigEndian32(data + at);
        if (length > size - at - 12) return nullptr;
        uint8_t* type = data + at + 4;
        uint8_t* payload = type + 4;
        if (libdeflate_crc32(0, type, length + size_t{4}) != bigEndian32(payload + length)) return nullptr;
        const bool first = at == 8;
        at += length + size_t{12};
        if (std::memcmp(type, "IHDR", 4) == 0) {
            // 8 bits a channel, colour type 6 (RGBA), deflate, adaptive filters, not interlaced.
            if (!first || length != 13 || payload[8] != 8 || payload[9] != 6 || payload[10] != 0 ||
                payload[11] != 0 || payload[12] != 0)
                return nullptr;
            width = bigEndian32(payload);
            height = bigEndian32(payload + 4);
            if (width == 0 || height == 0 || width > static_cast<uint32_t>(maxSide) ||
                height > static_cast<uint32_t>(maxSide))
                return nullptr;
        } else if (first) {
            return nullptr;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            std::memmove(data + compressed, payload, length);
            compressed += length;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        } else if ((type[0] & 0x20) == 0 && std::memcmp(type, "PLTE", 4) != 0) {
            return nullptr;  // a critical chunk this decoder does not know (a suggested palette is ignored)
        }
    }
    // Each row is its filter byte and its pixels; inflated at once into the picture's own buffer, row y is
    // then unfiltered to where the picture's row y belongs, y bytes further forward, so every byte is read
    // before anything is written over it.
    const size_t pitch = size_t{width} * kChannels, rows = height;
    const size_t filtered = rows * (pitch + 1);
    auto* pixels = static_cast<uint8_t*>(SDL_malloc(filtered));
    if (!pixels) return nullptr;
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> inflater(
        libdeflate_alloc_decompressor());
    if (!inflater || libdeflate_zlib_decompress(inflater.get(), data, compressed, pixels, filtered,
                                                nullptr) != LIBDEFLATE_SUCCESS) {
        SDL_free(pixels);
        return nullptr;
    }
    std::vector<uint8_t> raw(pitch), zeros(pitch, 0);
    for (size_t y = 0; y < rows; ++y) {
        const uint8_t* source = pixels + y * (pitch + 1);
        std::memcpy(raw.data(), source + 1, pitch);
        const uint8_t* above = y == 0 ? zeros.data() : pixels + (y - 1) * pitch;
        if (!unfilterRow(source[0], raw.data(), above, pixels + y * pitch, pitch)) {
            SDL_free(pixels);
            return nullptr;
        }
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, static_cast<int>(width), static_cast<int>(height), 32,
                                           static_cast<int>(pitch), SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        SDL_free(pixels);
        return nullptr;
    }
    // The surface owns its pixels from here: SDL_FreeSurface frees a surface's pixels with SDL_free unless
    // they are marked as the caller's.
    surface->flags &= ~static_cast<Uint32>(SDL_PREALLOC);
    return surface;
}

}  // namespace cascade
