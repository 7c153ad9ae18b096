#pragma once
// A text display with rich-text tags: <b>, <i>, <size=N>, <color=name> and <color=#RRGGBB[AA]>. Sizes are in
// the canvas's units; glyphs are rasterised at the pixel size they are shown at, so text stays crisp at any
// scale. Text from outside the app (the server, the config file, stored values) is shown with richText off,
// so its angle brackets are read as letters, or, inside a rich text, passed through escapeMarkup, which
// writes each "<" as the tag <lt> (shown as "<"). A wrapped text breaks a word wider than its rectangle.
#include <string>
#include <vector>

#include "platform/Graphic.h"

namespace cascade {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }

    std::string text;
    float fontSize = 32;
    bool bold = false;
    bool richText = true;
    bool wrap = true;
    // Sizes the whole text down, to minShrink of its sizes at the least, until it fits its rectangle; lines
    // that still do not fit are left out, the last shown line ending in an ellipsis.
    bool shrinkToFit = false;
    float minShrink = 0.5f;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    float lineSpacing = 1.0f;
    // A soft dark copy under the text for legibility on busy backgrounds (offset in font-size fractions).
    bool shadow = false;
    Color shadowColor{0, 0, 0, 0.45f};
    // A ring of this colour around every letter, outlineWidth font sizes thick (0: none), so the text reads
    // over light and dark ground alike.
    float outlineWidth = 0;
    Color outlineColor{0, 0, 0, 1};

    // One styled run of the text, as the rich-text parser gives it.
    struct Run {
        std::string text;
        bool bold = false;
        bool italic = false;
        float size = 0;
        Color color;
        bool newline = false;  // a line break before this run
    };
    std::vector<Run> runs() const;
    // The text made safe to put between rich-text tags: it shows exactly as given, tags and all.
    static std::string escapeMarkup(const std::string& plain);
    // The text as the player reads it: the runs' letters, tags left out, a newline between lines.
    std::string shownText() const;

    // What the last draw showed: the laid-out lines' bounds in local units, the size factor that fitting
    // chose (1 unless shrinkToFit sized the text down) and whether lines were left out.
    struct Shown {
        Rect bounds;
        float scale = 1;
        bool cut = false;
    };
    const Shown& lastShown() const { return lastShown_; }

    // The height, in local units, that the text takes at its own sizes in its rectangle's width.
    float preferredHeight(Renderer& renderer) const;

    void draw(Renderer& renderer, const Affine& world, float alpha) override;
    void hashInto(uint64_t& hash) const override;

private:
    Shown lastShown_;
};

// Colour names understood by <color=...>.
bool parseColor(const std::string& value, Color& out);

}  // namespace cascade
