#pragma once
// A text display with rich-text tags: <b>, <i>, <size=N>, <color=name> and <color=#RRGGBB[AA]>. Sizes are in
// the canvas's units; glyphs are rasterised at the pixel size they are shown at, so text stays crisp at any
// scale.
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
    TextAnchor alignment = TextAnchor::MiddleCenter;
    float lineSpacing = 1.0f;
    // A soft dark copy under the text for legibility on busy backgrounds (offset in font-size fractions).
    bool shadow = false;
    Color shadowColor{0, 0, 0, 0.45f};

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

    void draw(Renderer& renderer, const Affine& world, float alpha) override;
    void hashInto(uint64_t& hash) const override;
};

// Colour names understood by <color=...>.
bool parseColor(const std::string& value, Color& out);

}  // namespace cascade
