#pragma once
// Text as shapes: glyphs rendered by SDL_ttf from the DejaVu fonts, turned into distance fields so text
// takes outlines, glows and transforms like any other shape. Safe to use from several threads.
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

#include "Shape.h"

struct _TTF_Font;

namespace cascade::assetgen {

class FontLibrary {
public:
    enum class Face { SansBold, SerifBold };

    explicit FontLibrary(std::string fontDir);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // False (with the reason on stderr) when SDL_ttf or a font file is missing.
    bool ready() const { return ready_; }

    // The text with capital letters capHeight pixels tall, centred on the origin: horizontally on its ink,
    // vertically on the band between baseline and cap line. tracking adds that many cap heights between
    // letters.
    Shape text(Face face, const std::string& utf8, float capHeight, float tracking = 0.0f) const;

private:
    Shape render(Face face, const std::string& utf8, float capHeight, float tracking) const;
    _TTF_Font* font(Face face, int pointSize) const;
    std::string path(Face face) const;

    std::string dir_;
    bool ready_ = false;
    mutable std::mutex mutex_;
    mutable std::map<std::pair<Face, int>, _TTF_Font*> fonts_;
    mutable std::mutex cacheMutex_;
    mutable std::map<std::tuple<Face, std::string, float, float>, Shape> cache_;
};

}  // namespace cascade::assetgen
