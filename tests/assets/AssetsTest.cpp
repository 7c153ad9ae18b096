// The generated assets as the game loads them: files under the asset folder, PNG images of the
// documented sizes and WAV sounds in the one format the mixer takes.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The build supplies the folder as a macro. Resource names are joined to it without their
// extension, which load and readWav add.
const std::filesystem::path kRoot = CASCADE_TEST_ASSET_DIR;
// Sizes in pixels. kHalo is the margin on each side of the card, so a halo image is 420 by 564.
constexpr int kCardW = 360, kCardH = 504, kHalo = 30;

// The path is in the form load takes, and the size is the exact one the file must have.
struct ImageSpec {
    std::string path;
    int width;
    int height;
};

// Gives the 52 names from "Textures/Set/0_1" to "Textures/Set/3_13"; ranks count from 1, suits
// from 0.
std::vector<std::string> faces() {
    std::vector<std::string> out;
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 1; rank <= 13; ++rank)
            out.push_back("Textures/Set/" + std::to_string(suit) + "_" + std::to_string(rank));
    return out;
}

// Both the size test and the whiteness test walk this list, so a name added here is checked by
// both.
const std::vector<std::string> kIcons{"pause",
                                      "play",
                                      "home",
                                      "restart",
                                      "gear",
                                      "sound",
                                      "trophy",
                                      "close",
                                      "wand",
                                      "orientation_auto",
                                      "orientation_landscape",
                                      "orientation_portrait",
                                      "star",
                                      "check",
                                      "link",
                                      "undo"};

// The size test checks just what is listed here, so a new image needs an entry to be covered.
std::vector<ImageSpec> images() {
    std::vector<ImageSpec> out;
    for (const auto& f : faces()) out.push_back({f, kCardW, kCardH});
    for (const char* p : {"Textures/Back", "Textures/frame1", "Textures/deck", "Textures/border-back"})
        out.push_back({p, kCardW, kCardH});
    for (const char* p : {"Textures/Shadow", "Textures/Border", "Textures/Hint", "Textures/Focus"})
        out.push_back({p, kCardW + 2 * kHalo, kCardH + 2 * kHalo});
    out.push_back({"Textures/Felt", 1024, 1024});
    for (const char* p : {"diamond", "heart", "spade", "club"})
        out.push_back({std::string("Textures/Particles/") + p, 128, 128});
    out.push_back({"Textures/Particles/spark", 64, 64});
    out.push_back({"Textures/Particles/star", 64, 64});
    out.push_back({"Textures/Particles/dot", 32, 32});
    out.push_back({"Textures/Logo", 1024, 320});
    out.push_back({"AppIcon/icon-192", 192, 192});
    out.push_back({"AppIcon/icon-512", 512, 512});
    out.push_back({"UI/Button", 192, 96});
    out.push_back({"UI/Panel", 256, 256});
    out.push_back({"UI/Circle", 128, 128});
    out.push_back({"UI/Pixel", 4, 4});
    for (const auto& icon : kIcons) out.push_back({"UI/Icons/" + icon, 128, 128});
    for (const char* p : {"icon_rank_gd", "icon_rank_sr", "icon_rank_bn"})
        out.push_back({std::string("Sprites/") + p, 128, 128});
    return out;
}

// A decoded image as 8-bit RGBA, or empty when the file is missing or not an image.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // Pixels lie row by row, four bytes each: in an image 420 wide, pixel (1, 2) starts at byte (2
    // * 420 + 1) * 4 = 3364. Nothing checks the range, so a caller must first know that the image
    // loaded and that the point is inside it.
    const std::uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
    int alpha(int x, int y) const { return at(x, y)[3]; }
};

Image load(const std::string& resource) {
    Image img;
    const auto file = kRoot / (resource + ".png");
    // The surfaces are owned by unique_ptr, so the early returns below free them too.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> raw(IMG_Load(file.c_str()), SDL_FreeSurface);
    if (!raw) return img;
    // Whatever pixel format the file decodes to, this conversion gives bytes in the order R, G, B,
    // A, which the tests index directly.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> s(
        SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
    if (!s) return img;
    img.width = s->w;
    img.height = s->h;
    img.rgba.resize(static_cast<std::size_t>(s->w) * s->h * 4);
    // A surface's rows may be padded, with pitch larger than width * 4, so each row is copied by
    // itself into the tightly packed buffer.
    for (int y = 0; y < s->h; ++y)
        std::memcpy(&img.rgba[static_cast<std::size_t>(y) * s->w * 4],
                    static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch,
                    static_cast<std::size_t>(s->w) * 4);
    return img;
}

// What readWav found in a file. Fields keep their zeros when the matching chunk is absent, so the
// expectations on them fail rather than read garbage.
struct Wav {
    bool riff = false;
    int format = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int blockAlign = 0;
    std::vector<std::int16_t> samples;

    // Dividing the sample count by the rate gives the length for one channel, which the sound test
    // checks separately.
    double seconds() const { return rate > 0 ? static_cast<double>(samples.size()) / rate : 0.0; }
    // The loudest sample in decibels relative to full scale: a peak of 16423 gives about -6.
    // Starting the peak at 1 makes silence come out near -90 instead of taking the logarithm of 0.
    // Samples are widened to int because the absolute value of -32768 does not fit in 16 bits.
    double peakDb() const {
        int peak = 1;
        for (auto s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        return 20.0 * std::log10(peak / 32768.0);
    }
};

// Reads a little-endian number by starting at its last byte: 44 AC 00 00 in hex becomes 0xAC44, or
// 44100. The cast to an unsigned byte stops values from 0x80 up from being sign-extended. The
// caller makes sure that the bytes exist.
std::uint32_t le(const std::vector<char>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

Wav readWav(const std::string& resource) {
    Wav w;
    std::ifstream f(kRoot / (resource + ".wav"), std::ios::binary);
    const std::vector<char> b((std::istreambuf_iterator<char>(f)), {});
    // A file that cannot be opened yields no bytes and leaves here as well, so riff stays false
    // for it.
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return w;
    // The size field leaves out the tag and itself, 8 bytes together, so adding them must give the
    // exact file length.
    w.riff = le(b, 4, 4) + 8 == b.size();
    // Chunks follow the 12-byte file header, each with a 4-byte tag and a 4-byte size. The loop
    // goes on only while a whole chunk header still fits.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string tag(b.data() + at, 4);
        const std::size_t size = le(b, at + 4, 4);
        // A chunk that claims to reach past the end of the file stops the walk, which keeps the
        // reads and the copy below within the buffer. What was found before it is kept.
        if (at + 8 + size > b.size()) break;
        // The fields sit at fixed offsets from the chunk's start, and the last one ends at 24,
        // which is the 8-byte header plus the 16 bytes asked for here.
        if (tag == "fmt " && size >= 16) {
            w.format = static_cast<int>(le(b, at + 8, 2));
            w.channels = static_cast<int>(le(b, at + 10, 2));
            w.rate = static_cast<int>(le(b, at + 12, 4));
            w.blockAlign = static_cast<int>(le(b, at + 20, 2));
            w.bits = static_cast<int>(le(b, at + 22, 2));
        } else if (tag == "data") {
            // Two bytes make one sample, so an odd last byte is dropped. The copy takes the bytes
            // as they lie, which suits a little-endian machine.
            w.samples.resize(size / 2);
            std::memcpy(w.samples.data(), b.data() + at + 8, w.samples.size() * 2);
        }
        // Chunks are padded to an even length: a chunk of 5 bytes moves the position on by 8 + 5 +
        // 1 = 14.
        at += 8 + size + (size & 1);
    }
    return w;
}

TEST(AssetImages, EveryImageDecodesAtItsDocumentedSize) {
    for (const auto& expected : images()) {
        SCOPED_TRACE(expected.path);
        const Image img = load(expected.path);
        // An image that does not decode ends the whole test here, while a wrong size is recorded
        // and the loop goes on to the next image.
        ASSERT_FALSE(img.rgba.empty()) << IMG_GetError();
        EXPECT_EQ(img.width, expected.width);
        EXPECT_EQ(img.height, expected.height);
    }
}

TEST(AssetImages, CardShapedImagesAreRoundedAndFacesAndBackAreOpaqueInside) {
    std::vector<std::string> cardShaped = faces();
    for (const char* p : {"Textures/Back", "Textures/frame1", "Textures/deck", "Textures/border-back"})
        cardShaped.push_back(p);
    for (const auto& path : cardShaped) {
        SCOPED_TRACE(path);
        const Image img = load(path);
        // Reading pixels is unchecked, so the test stops here if the image is missing or has
        // another width.
        ASSERT_EQ(img.width, kCardW);
        // The point (3, 3) has to be clear too, so a corner with just its outermost pixel removed
        // does not pass.
        for (auto [x, y] :
             {std::pair{0, 0}, {kCardW - 1, 0}, {0, kCardH - 1}, {kCardW - 1, kCardH - 1}, {3, 3}})
            EXPECT_EQ(img.alpha(x, y), 0) << "corner pixel " << x << "," << y;
        // The other card-shaped images need clear corners only; their inside may be transparent.
        const bool solid = path.rfind("Textures/Set/", 0) == 0 || path == "Textures/Back";
        if (solid) {
            // Two points lie one pixel in from the top and left edges, one is the centre. The
            // point (30, 30) must be opaque where (3, 3) is clear, which limits how far the
            // rounding may reach.
            for (auto [x, y] :
                 {std::pair{kCardW / 2, 1}, {1, kCardH / 2}, {kCardW / 2, kCardH / 2}, {30, 30}})
                EXPECT_EQ(img.alpha(x, y), 255) << "inside pixel " << x << "," << y;
        }
    }
}

// Launchers cut a home-screen icon to their own shape (circle, squircle), so it must fill its square: every
// pixel opaque, the corners the table's green and the fan's white paper in the middle.
TEST(AssetImages, AppIconsFillTheirSquareWithTheFanInTheMiddle) {
    for (const int size : {192, 512}) {
        SCOPED_TRACE(size);
        const Image img = load("AppIcon/icon-" + std::to_string(size));
        ASSERT_EQ(img.width, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) ASSERT_EQ(img.alpha(x, y), 255) << x << "," << y;
        for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
            // Green must lead both other channels by a margin, so a grey or nearly black corner
            // fails.
            const std::uint8_t* px = img.at(x, y);
            EXPECT_GT(px[1], px[0] + 20) << "green corner " << x << "," << y;
            EXPECT_GT(px[1], px[2] + 10) << "green corner " << x << "," << y;
        }
        // Counts nearly white pixels in the square from 2/5 to 3/5 of the width and height. At
        // size 192 that is 76 to 114 each way, or 1521 pixels, and more than 192 * 192 / 25 / 4 =
        // 368 must be paper, about a quarter.
        int paper = 0;
        for (int y = size * 2 / 5; y < size * 3 / 5; ++y)
            for (int x = size * 2 / 5; x < size * 3 / 5; ++x)
                if (img.at(x, y)[0] > 220 && img.at(x, y)[1] > 220 && img.at(x, y)[2] > 200) ++paper;
        EXPECT_GT(paper, size * size / 25 / 4) << "card paper in the middle fifth";
    }
}

TEST(AssetImages, AllFiftyTwoFacesAreDistinctAndPipCardsUseTheirSuitColour) {
    // Holds each face's full pixel data, so insert reports a repeat only when two pictures match
    // in every byte.
    std::set<std::vector<std::uint8_t>> seen;
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 1; rank <= 13; ++rank) {
            const std::string path = "Textures/Set/" + std::to_string(suit) + "_" + std::to_string(rank);
            SCOPED_TRACE(path);
            const Image img = load(path);
            ASSERT_FALSE(img.rgba.empty());
            EXPECT_TRUE(seen.insert(img.rgba).second) << "same picture as another face";
            if (rank > 10) continue;  // courts mix colours on purpose
            int red = 0, dark = 0;
            for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
                const int r = img.rgba[i], g = img.rgba[i + 1], b = img.rgba[i + 2];
                // Faint pixels, such as those blended at the rounded edge, are not counted for
                // either colour.
                if (img.rgba[i + 3] < 200) continue;
                if (r > 150 && g < 70 && b < 90) ++red;
                if (r < 60 && g < 60 && b < 60) ++dark;
            }
            // Suits 0 and 1 are the red ones, 2 and 3 the dark ones.
            const bool isRed = suit < 2;
            // A face has 360 * 504 = 181440 pixels, so its own colour must cover a little over one
            // percent, while fewer than 50 stray pixels of the other colour are tolerated.
            EXPECT_GT(isRed ? red : dark, 2000);
            EXPECT_LT(isRed ? dark : red, 50);
        }
}

TEST(AssetImages, HalosLeaveTheCardAreaClearAndFadeToNothing) {
    // The centre is that of the card within the larger image: (210, 282) in a width of 420.
    const int cx = kHalo + kCardW / 2, cy = kHalo + kCardH / 2, w = kCardW + 2 * kHalo;
    for (const char* path : {"Textures/Border", "Textures/Hint", "Textures/Focus"}) {
        SCOPED_TRACE(path);
        const Image img = load(path);
        ASSERT_EQ(img.width, w);
        EXPECT_EQ(img.alpha(cx, cy), 0);
        // The samples run along the middle row, where the card begins at x = 30: 50 is well inside
        // it, 29 is the last column outside, 31 lies just within, and 1 is next to the image's
        // outer edge.
        EXPECT_EQ(img.alpha(kHalo + 20, cy), 0);
        EXPECT_GT(img.alpha(kHalo - 1, cy), 230) << "bright right at the card edge";
        EXPECT_GT(img.alpha(kHalo + 1, cy), 100) << "thin inner line";
        EXPECT_LT(img.alpha(1, cy), 8);
        EXPECT_EQ(img.alpha(0, 0), 0);
    }
    const Image shadow = load("Textures/Shadow");
    ASSERT_EQ(shadow.width, w);
    // Unlike the three halos, the shadow is filled under the card, at about half opacity, and
    // still fades out towards the edge.
    EXPECT_NEAR(shadow.alpha(cx, cy), 128, 8);
    EXPECT_LT(shadow.alpha(0, cy), 4);
    EXPECT_EQ(shadow.alpha(0, 0), 0);
    EXPECT_LE(shadow.at(cx, cy)[0], 10) << "shadow is black";
}

TEST(AssetImages, TintableUiImagesAreWhite) {
    std::vector<std::string> paths{"UI/Button",
                                   "UI/Panel",
                                   "UI/Circle",
                                   "UI/Pixel",
                                   "Textures/Particles/spark",
                                   "Textures/Particles/star",
                                   "Textures/Particles/dot",
                                   "Textures/Particles/heart",
                                   "Textures/frame1",
                                   "Textures/deck"};
    for (const auto& icon : kIcons) paths.push_back("UI/Icons/" + icon);
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        const Image img = load(path);
        ASSERT_FALSE(img.rgba.empty());
        int visible = 0, tinted = 0, brightest = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const auto* p = img.at(x, y);
                // Mostly transparent pixels are skipped, as their colour hardly shows.
                if (p[3] < 100) continue;
                ++visible;
                // Takes the weakest channel of each pixel, so 255 is reached only if some pixel is
                // pure white; a bright but coloured one does not count.
                brightest = std::max(brightest, static_cast<int>(std::min({p[0], p[1], p[2]})));
                if (p[0] != p[1] || p[1] != p[2]) ++tinted;
            }
        EXPECT_GT(visible, 0);
        EXPECT_EQ(tinted, 0) << "only greys, so a tint colour comes out as chosen";
        EXPECT_EQ(brightest, 255);
    }
    const Image pixel = load("UI/Pixel");
    // Every byte is compared, alpha included, so the image must be solid opaque white. An empty
    // image would pass this loop, but the path is also in the list above, where a failed load ends
    // the test.
    for (std::size_t i = 0; i < pixel.rgba.size(); ++i) EXPECT_EQ(pixel.rgba[i], 255);
}

// The allowed length is a range in seconds with both ends included.
struct SoundSpec {
    std::string path;
    double minSeconds;
    double maxSeconds;
};

TEST(AssetSounds, EverySoundIsSoftEdgedMono16BitPcmAtItsLength) {
    const std::vector<SoundSpec> sounds{
        {"Sound/Click", 0.04, 0.09},    {"Sound/Drop/True", 0.12, 0.2}, {"Sound/Drop/False", 0.16, 0.25},
        {"Sound/Flip", 0.09, 0.16},     {"Sound/Pick", 0.06, 0.11},     {"Sound/Slide", 0.14, 0.23},
        {"Sound/Suit", 0.25, 0.36},     {"Sound/TurnDeck", 0.33, 0.48}, {"Sound/LoseScore", 0.3, 0.42},
        {"Sound/WinScore", 0.25, 0.36}, {"Sound/Ding", 0.6, 0.85},      {"Sound/Win", 6.0, 8.0}};
    for (const auto& expected : sounds) {
        SCOPED_TRACE(expected.path);
        const Wav w = readWav(expected.path);
        ASSERT_TRUE(w.riff) << "missing, or RIFF size does not match the file";
        // Format 1 is uncompressed PCM in the WAV header.
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.rate, 44100);
        EXPECT_EQ(w.bits, 16);
        // One channel of 16 bits takes 2 bytes per sample frame, so this must agree with the two
        // fields checked before.
        EXPECT_EQ(w.blockAlign, 2);
        ASSERT_FALSE(w.samples.empty());
        EXPECT_GE(w.seconds(), expected.minSeconds);
        EXPECT_LE(w.seconds(), expected.maxSeconds);
        // The loudest sample must lie between -7 and -5 dB, roughly 14600 to 18400, which keeps
        // the sounds at similar peak levels.
        EXPECT_NEAR(w.peakDb(), -6.0, 1.0);
        // Starts and ends at (or next to) silence: no click when it starts or stops.
        EXPECT_LE(std::abs(w.samples.front()), 330);
        // The limit of 330 is about one percent of full scale.
        EXPECT_LE(std::abs(w.samples.back()), 330);
    }
}

TEST(AssetSounds, VictoryMusicLoopsOnAWholeNumberOfBeats) {
    const Wav w = readWav("Sound/Win");
    ASSERT_FALSE(w.samples.empty());
    // 16 beats at 128 beats per minute.
    EXPECT_EQ(w.samples.size(), 330750u);
    const int first = w.samples.front(), last = w.samples.back();
    // Playback goes from the last sample to the first, so a last value at or below zero and a
    // first at or above it make the wave rise through zero at the seam.
    EXPECT_TRUE(first >= 0 && last <= 0) << "ends on an upward zero crossing";
    // The jump across the loop point is no bigger than steps inside the music.
    int largestStep = 0;
    for (std::size_t i = 1; i < w.samples.size(); ++i)
        largestStep = std::max(largestStep, std::abs(w.samples[i] - w.samples[i - 1]));
    // The seam may be at most a quarter of the largest step between neighbouring samples, so it
    // does not stand out as a click.
    EXPECT_LE(std::abs(first - last), largestStep / 4);
}

}  // namespace
