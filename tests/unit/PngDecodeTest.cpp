// The fast PNG decoder: the same pixels as SDL_image for every filter and for every generated image, and a
// refusal (null, so SDL_image reads the file) for any other kind of PNG and for damaged files.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/PngDecode.h"
#include "platform/Texture.h"

namespace cascade::test {
namespace {

// Writes the most significant byte first, the order PNG uses for its lengths, sizes and checksums:
// 300 becomes 00 00 01 2c.
void put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift & 0xff));
}

// Appends one PNG chunk: payload length, type, payload, checksum. The length counts the payload
// alone, while the checksum covers type and payload together, so anything patched inside a
// finished chunk needs its checksum made again.
void chunk(std::string& out, const char* type, const std::string& payload) {
    put32(out, static_cast<uint32_t>(payload.size()));
    const std::string body = type + payload;
    out += body;
    put32(out, libdeflate_crc32(0, body.data(), body.size()));
}

// Picks whichever neighbour is closest to a + b - c; a tie goes to a, then to b. With a = 10, b =
// 20, c = 12 the estimate is 18, the distances are 8, 2 and 6, and b is returned. The order of the
// ties must stay, since a decoder makes the same choice when it undoes the filter.
uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// A PNG of width x height pixels with `channels` bytes each (colour type 6 for 4, 3 with a palette for 1),
// row y filtered with filters[y % size], its data split over several IDAT chunks.
std::string encode(const std::vector<uint8_t>& pixels, int width, int height, int channels,
                   const std::vector<int>& filters) {
    const size_t pitch = static_cast<size_t>(width) * channels;
    std::vector<uint8_t> filtered;
    for (int y = 0; y < height; ++y) {
        // The list is cycled over the rows, so five filters over ten rows use each one twice.
        const int filter = filters[static_cast<size_t>(y) % filters.size()];
        filtered.push_back(static_cast<uint8_t>(filter));
        const uint8_t* row = pixels.data() + y * pitch;
        const uint8_t* above = y > 0 ? row - pitch : nullptr;
        for (size_t i = 0; i < pitch; ++i) {
            // The left neighbour is a whole pixel back, not one byte. Neighbours off the left edge
            // or above the first row count as 0.
            const int a = i >= static_cast<size_t>(channels) ? row[i - channels] : 0,
                      b = above ? above[i] : 0,
                      c = above && i >= static_cast<size_t>(channels) ? above[i - channels] : 0;
            // A filter number outside 1 to 4 predicts 0, so the row is stored unchanged under that
            // number. The refusal test uses this to write a row marked 5.
            const int predicted = filter == 1   ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                  : filter == 4 ? paeth(a, b, c)
                                                : 0;
            // The difference wraps modulo 256: a byte of 3 predicted as 250 is stored as 9, and 9
            // + 250 wraps back to 3 on decoding.
            filtered.push_back(static_cast<uint8_t>(row[i] - predicted));
        }
    }
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    // The string is first made as large as the compressor could need, then cut to the length it
    // returns.
    std::string zlib(libdeflate_zlib_compress_bound(compressor, filtered.size()), '\0');
    zlib.resize(
        libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), zlib.data(), zlib.size()));
    libdeflate_free_compressor(compressor);
    std::string png("\x89PNG\r\n\x1a\n", 8), header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    // After width and height come the bit depth, colour type, compression, filter method and
    // interlace bytes. Depth is therefore at payload offset 8 and interlace at 12, the two places
    // the refusal test patches.
    header += std::string{8, static_cast<char>(channels == 4 ? 6 : 3), 0, 0, 0};
    chunk(png, "IHDR", header);
    if (channels == 1) {
        std::string palette;
        // All 256 entries are written, so every possible index byte has a colour: index 10 stands
        // for (10, 245, 7).
        for (int i = 0; i < 256; ++i)
            palette += std::string{static_cast<char>(i), static_cast<char>(255 - i), 7};
        chunk(png, "PLTE", palette);
    }
    // Adding one after the division keeps the data to three chunks at most: 100 bytes are split
    // into 34, 34 and 32.
    const size_t third = zlib.size() / 3 + 1;
    for (size_t at = 0; at < zlib.size(); at += third) chunk(png, "IDAT", zlib.substr(at, third));
    chunk(png, "IEND", "");
    return png;
}

// The same seed gives the same bytes on every run, so a failing case can be repeated.
std::vector<uint8_t> randomPixels(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> out(count);
    // Runs of nearby values, as in pictures, with some noise: every filter sees carries and borrows.
    int value = 128;
    for (auto& v : out) {
        // Each step lies between -20 and 20, and the mask wraps it into a byte: 5 - 20 becomes
        // 241.
        value = (value + static_cast<int>(random() % 41) - 20) & 0xff;
        v = static_cast<uint8_t>(value);
    }
    return out;
}

// Copies the surface into tightly packed RGBA rows and gives an empty vector for null, which is
// how the tests recognise a refused file. The caller keeps the surface and must free it.
std::vector<uint8_t> pixelsOf(SDL_Surface* surface) {
    std::vector<uint8_t> out;
    if (!surface) return out;
    EXPECT_EQ(surface->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
    for (int y = 0; y < surface->h; ++y) {
        // Rows are found by pitch, as SDL may pad them, and only the 4 * w bytes that hold pixels
        // are copied.
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + std::ptrdiff_t{surface->pitch} * y;
        out.insert(out.end(), row, row + std::ptrdiff_t{4} * surface->w);
    }
    return out;
}

// What SDL_image makes of the same bytes, as RGBA.
std::vector<uint8_t> referencePixels(const std::string& png) {
    // The last argument makes SDL_image close the stream itself, on failure too.
    SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(png.data(), static_cast<int>(png.size())), 1);
    if (!loaded) return {};
    // The loaded format depends on the file, so it is converted to the RGBA order that pixelsOf
    // expects.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    std::vector<uint8_t> out = pixelsOf(rgba);
    SDL_FreeSurface(rgba);
    return out;
}

// The string is taken by value, so whatever the decoder does to its argument, the caller's bytes
// are unchanged for the comparison with SDL_image.
std::vector<uint8_t> decodedPixels(std::string png) {
    SDL_Surface* surface = decodeRgbaPng(png);
    std::vector<uint8_t> out = pixelsOf(surface);
    if (surface) SDL_FreeSurface(surface);
    return out;
}

TEST(PngDecode, EveryFilterGivesThePixelsEncoded) {
    const struct {
        int width, height;
        std::vector<int> filters;
    } cases[] = {
        {1, 6, {0, 1, 2, 3, 4}},
        {7, 10, {0, 1, 2, 3, 4}},
        {33, 12, {4, 3, 2, 1, 0}},
        {64, 3, {3}},
        {5, 5, {4}},
        {300, 4, {1, 2}},
    };
    // A width of 1 leaves no left neighbour in any row, and the lists that start with 2, 3 or 4
    // use those filters on a first row with nothing above it.
    for (const auto& c : cases) {
        const std::vector<uint8_t> pixels =
            randomPixels(static_cast<size_t>(c.width) * c.height * 4, c.width);
        const std::string png = encode(pixels, c.width, c.height, 4, c.filters);
        EXPECT_EQ(decodedPixels(png), pixels) << c.width << " x " << c.height;
        // This checks the encoder: if SDL_image reads the pixels back too, a mismatch in the line
        // above belongs to the fast decoder.
        EXPECT_EQ(referencePixels(png), pixels) << c.width << " x " << c.height;
    }
}

TEST(PngDecode, EveryGeneratedImageDecodesAsSdlImageDecodesIt) {
    int images = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(CASCADE_TEST_ASSET_DIR)) {
        if (entry.path().extension() != ".png") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::vector<uint8_t> decoded = decodedPixels(png);
        // Without this, a file that both decoders refuse would compare as two equal empty vectors
        // and pass.
        ASSERT_FALSE(decoded.empty()) << entry.path();
        EXPECT_TRUE(decoded == referencePixels(png)) << entry.path();
        ++images;
    }
    // The loop proves nothing if it finds few or no images, so their number has a floor.
    EXPECT_GT(images, 90);  // the 52 faces and the rest
}

TEST(PngDecode, OtherKindsAndDamagedFilesAreLeftToSdlImage) {
    const std::vector<uint8_t> pixels = randomPixels(size_t{12} * 9 * 4, 3);
    const std::string good = encode(pixels, 12, 9, 4, {0, 1, 2, 3, 4});
    // The undamaged image has to decode first; otherwise the refusals below could have some other
    // cause.
    ASSERT_EQ(decodedPixels(good), pixels);
    // The signature takes 8 bytes, and the chunk's length and type another 8, so the payload
    // starts at 16.
    const size_t ihdr = 8 + 8;  // the IHDR payload
    const auto damaged = [&](size_t at, char value, bool fixChecksum) {
        std::string png = good;
        png[at] = value;
        if (fixChecksum) {
            // The checksum covers the 4 type bytes and the 13 payload bytes, 17 from offset 12,
            // and is stored right after them at offset 29. Fixing it leaves the changed field as
            // the only reason to refuse the file.
            const uint32_t crc = libdeflate_crc32(0, png.data() + ihdr - 4, 17);
            std::string fixed;
            put32(fixed, crc);
            png.replace(ihdr + 13, 4, fixed);
        }
        return png;
    };
    // The bad checksum case turns the width from 12 into 268 and keeps the old checksum. The
    // truncated one loses the 12 bytes of the IEND chunk and 8 more from the end of the last IDAT.
    const struct {
        const char* what;
        std::string png;
    } refused[] = {
        {"palette", encode(randomPixels(size_t{12} * 9, 4), 12, 9, 1, {0})},
        {"16 bits a channel", damaged(ihdr + 8, 16, true)},
        {"interlaced", damaged(ihdr + 12, 1, true)},
        {"a bad checksum", damaged(ihdr + 2, 1, false)},
        {"truncated", good.substr(0, good.size() - 20)},
        {"no signature", "GIF89a" + good.substr(6)},
        {"empty", ""},
    };
    for (const auto& c : refused) EXPECT_TRUE(decodedPixels(c.png).empty()) << c.what;
    // Wider than allowed; and a filter byte out of range, with every checksum right.
    std::string png = good;
    // The second argument is the widest image accepted; this one is 12 pixels wide, one too many.
    EXPECT_EQ(decodeRgbaPng(png, 11), nullptr);
    EXPECT_TRUE(decodedPixels(encode(pixels, 12, 9, 4, {5})).empty());
}

// A palette image (as the browser's smaller files are) still reaches a texture, through SDL_image.
TEST(PngDecode, ATextureReadsAPaletteImageThroughSdlImage) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's directory.
    const fs::path root = fs::temp_directory_path() / ("cascade-palette-" + std::to_string(getpid()));
    fs::create_directories(root / "Textures");
    const std::string png = encode(randomPixels(size_t{20} * 10, 5), 20, 10, 1, {0, 1});
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the texture reads the file.
    std::ofstream(root / "Textures/Palette.png", std::ios::binary) << png;
    Assets::setRoot(root);
    Texture palette("Textures/Palette");
    EXPECT_EQ(palette.width(), 20);
    EXPECT_EQ(palette.height(), 10);
    // The asset root is shared by the whole process, so it is put back for the tests that follow.
    Assets::setRoot(CASCADE_TEST_ASSET_DIR);
    fs::remove_all(root);
}

}  // namespace
}  // namespace cascade::test
