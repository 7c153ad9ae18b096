/*
 * Turns a string with inline style tags into styled runs, breaks the runs into measured lines and
 * draws those lines inside the object's rectangle. Data flows one way: runs() parses, Layout
 * measures and wraps, cutToFit shortens what still overflows, and draw() places and paints;
 * preferredHeight() stops after the layout. Layout and its pieces refer back to the run list by
 * reference and index, so that list has to stay alive and unchanged until drawing is done. Text is
 * measured in whole pixel sizes and converted to local units by pixelScale, which must be
 * positive.
 */
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "platform/Camera.h"
#include "platform/Renderer.h"
#include "platform/SceneObject.h"

namespace cascade {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Returns false and leaves out unchanged when the value is neither a listed name nor # with 6 or 8
// hex digits. Names match exactly, so capitals fail.
bool parseColor(const std::string& value, Color& out) {
    static const std::map<std::string, Color> named = {
        {"black", {0, 0, 0, 1}},         {"white", {1, 1, 1, 1}},
        {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},
        {"blue", {0, 0, 1, 1}},          {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.65f, 0, 1}},    {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"cyan", {0, 1, 1, 1}},
        {"magenta", {1, 0, 1, 1}},       {"lime", {0, 1, 0, 1}},
        {"purple", {0.5f, 0, 0.5f, 1}},  {"brown", {0.65f, 0.16f, 0.16f, 1}},
    };
    if (!value.empty() && value[0] == '#') {
        const size_t n = value.size() - 1;
        if (n != 6 && n != 8) return false;
        // The fourth byte stays 255 when only six digits are given: #FF8000 yields 255, 128, 0,
        // 255.
        int bytes[4] = {255, 255, 255, 255};
        for (size_t i = 0; i < n / 2; ++i) {
            const int hi = hexDigit(value[1 + 2 * i]), lo = hexDigit(value[2 + 2 * i]);
            if (hi < 0 || lo < 0) return false;
            bytes[i] = hi * 16 + lo;
        }
        out = Color::rgba(bytes[0], bytes[1], bytes[2], bytes[3]);
        return true;
    }
    auto it = named.find(value);
    if (it == named.end()) return false;
    out = it->second;
    return true;
}

std::vector<Text::Run> Text::runs() const {
    std::vector<Run> out;
    struct Style {
        bool bold, italic;
        float size;
        Color color;
    };
    // The base style is never popped: stack holds one entry more than openKinds, and a pop needs
    // an entry in openKinds.
    std::vector<Style> stack{{bold, false, fontSize, color}};
    // Open tags by kind, so a closing tag restores what was before its opening tag.
    std::vector<std::string> openKinds;
    std::string pending;
    bool newline = false;
    auto flush = [&] {
        // An empty run is kept when it carries a line break: a, two breaks, b gives the runs a,
        // empty, b, the last two with newline set, so the blank line survives.
        if (pending.empty() && !newline) return;
        const Style& s = stack.back();
        out.push_back({pending, s.bold, s.italic, s.size, s.color, newline});
        pending.clear();
        newline = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\n') {
            flush();
            newline = true;
            continue;
        }
        if (richText && ch == '<') {
            const size_t close = text.find('>', i);
            if (close != std::string::npos) {
                const std::string tag = text.substr(i + 1, close - i - 1);
                Style next = stack.back();
                bool handled = true;
                if (!tag.empty() && tag[0] == '/') {
                    const std::string kind = tag.substr(1);
                    // Only the innermost open tag can be closed. With b opened and then i, a
                    // closing b is shown as letters.
                    if (!openKinds.empty() && openKinds.back() == kind) {
                        // The flush comes before the pop because it takes its style from the top
                        // of the stack.
                        flush();
                        openKinds.pop_back();
                        stack.pop_back();
                    } else {
                        handled = false;
                    }
                } else if (tag == "lt") {
                    pending.push_back('<');
                    i = close;
                    continue;
                } else if (tag == "b") {
                    next.bold = true;
                } else if (tag == "i") {
                    next.italic = true;
                } else if (tag.rfind("size=", 0) == 0) {
                    char* end = nullptr;
                    const float size = std::strtof(tag.c_str() + 5, &end);
                    // The number has to fill the rest of the tag and be above zero: size=12px and
                    // size=0 are rejected.
                    handled = end != nullptr && *end == '\0' && size > 0;
                    next.size = size;
                } else if (tag.rfind("color=", 0) == 0) {
                    handled = parseColor(tag.substr(6), next.color);
                    // Alpha multiplies through nesting: a named colour, alpha 1, inside a base
                    // colour of alpha 0.5 ends up at 0.5.
                    next.color.a *= stack.back().color.a;
                } else {
                    handled = false;
                }
                if (handled && tag[0] != '/') {
                    flush();
                    const size_t eq = tag.find('=');
                    openKinds.push_back(eq == std::string::npos ? tag : tag.substr(0, eq));
                    stack.push_back(next);
                }
                // An unhandled tag falls through: its < becomes a letter and scanning goes on with
                // the character after it.
                if (handled) {
                    i = close;
                    continue;
                }
            }
        }
        pending.push_back(ch);
    }
    flush();
    return out;
}

// Replacing < is enough, since runs() looks for > only after finding a <.
std::string Text::escapeMarkup(const std::string& plain) {
    std::string out;
    out.reserve(plain.size());
    for (const char ch : plain) {
        if (ch == '<')
            out += "<lt>";
        else
            out.push_back(ch);
    }
    return out;
}

std::string Text::shownText() const {
    std::string out;
    for (const Run& run : runs()) {
        if (run.newline) out.push_back('\n');
        out += run.text;
    }
    return out;
}

namespace {

// One measured piece of a line: a word with the spaces after it, or a part of a word too wide for a line.
struct Piece {
    std::string text;
    size_t run;  // index into the runs the layout was made from
    int px;
    float width, height, ascent;
    float x = 0;
};
struct Line {
    std::vector<Piece> pieces;
    float width = 0, height = 0, ascent = 0;
};

// Steps over UTF-8 continuation bytes, whose top two bits are 10: from 0 in a text starting with a
// two-byte letter it returns 2. The result is always above i, so loops over it end.
size_t nextCodePoint(const std::string& text, size_t i) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    return i;
}

// Lays runs out in lines, in local units, with every size multiplied by factor; with a positive maxWidth
// lines wrap at spaces and a word wider than maxWidth is broken between letters.
class Layout {
public:
    Layout(Renderer& renderer, const std::vector<Text::Run>& runs, float pixelScale)
        : renderer_(renderer), runs_(runs), pixelScale_(pixelScale) {}

    // Starts from one fresh line on each call, so draw() can lay the same runs again at other
    // factors. The result has at least one line, which cutToFit relies on.
    std::vector<Line> lay(float factor, float maxWidth, float emptyLineHeight) {
        lines_.assign(1, Line{});
        maxWidth_ = maxWidth;
        for (size_t r = 0; r < runs_.size(); ++r) {
            const Text::Run& run = runs_[r];
            if (run.newline) lines_.emplace_back();
            // Rounding to whole pixels makes widths grow in steps rather than exactly with factor.
            // Size 32 at factor 0.5 and pixelScale 1.5 gives 24 px.
            const int px = std::max(1, static_cast<int>(std::lround(run.size * factor * pixelScale_)));
            size_t start = 0;
            while (start < run.text.size()) {
                // A word and the spaces after it.
                size_t end = run.text.find(' ', start);
                end = end == std::string::npos ? run.text.size() : run.text.find_first_not_of(' ', end);
                if (end == std::string::npos) end = run.text.size();
                addWord(run.text.substr(start, end - start), r, px);
                start = end;
            }
            // Such a run carries a line break with no letters after it in its style; a space
            // stands in to give the line its height.
            if (run.text.empty()) {
                const Piece space = measured(" ", r, px);
                lines_.back().height = std::max(lines_.back().height, space.height);
                lines_.back().ascent = std::max(lines_.back().ascent, space.ascent);
            }
        }
        // A line no run has touched still has height 0, as when the text begins with a line break.
        for (Line& line : lines_)
            if (line.height == 0) line.height = emptyLineHeight * factor;
        return std::move(lines_);
    }

    // Measures in pixels and returns local units: 30 px at pixelScale 1.5 is 20 units. It leaves
    // the lines alone, so cutToFit can call it after lay() has handed them over.
    Piece measured(std::string text, size_t run, int px) {
        const Text::Run& r = runs_[run];
        const auto m = renderer_.measure(text, r.bold, r.italic, px);
        return {std::move(text),       run, px, m.width / pixelScale_, m.height / pixelScale_,
                m.ascent / pixelScale_};
    }

    void place(Piece piece) {
        Line& line = lines_.back();
        piece.x = line.width;
        line.width += piece.width;
        line.height = std::max(line.height, piece.height);
        line.ascent = std::max(line.ascent, piece.ascent);
        line.pieces.push_back(std::move(piece));
    }

private:
    // The small tolerance keeps rounding in summed widths from wrapping a word that just fits.
    bool overflows(float width) const { return maxWidth_ > 0 && width > maxWidth_ + 1e-3f; }

    // Tries in turn the current line, the current line without counting trailing spaces, a new
    // line, and last a split of the word.
    void addWord(const std::string& word, size_t run, int px) {
        Piece piece = measured(word, run, px);
        if (maxWidth_ <= 0 || !overflows(lines_.back().width + piece.width)) {
            place(std::move(piece));
            return;
        }
        // Trailing spaces do not push a word to the next line.
        const std::string letters = word.substr(0, word.find_last_not_of(' ') + 1);
        const float lettersWidth = measured(letters, run, px).width;
        if (!overflows(lines_.back().width + lettersWidth)) {
            place(std::move(piece));
            return;
        }
        // A line still without pieces is reused, or a blank line would appear above the word.
        if (!lines_.back().pieces.empty()) lines_.emplace_back();
        if (!overflows(lettersWidth)) {
            place(std::move(piece));
            return;
        }
        // Too wide for any line: as many letters as fit on each line, at least one.
        const size_t lettersEnd = letters.size();
        size_t from = 0;
        // Each pass places the longest prefix that fits and opens a line. With letters 10 wide and
        // maxWidth 35, abcdefg becomes abc, def, g.
        while (overflows(measured(word.substr(from, lettersEnd - from), run, px).width)) {
            std::vector<size_t> ends;  // where each letter from `from` on ends
            for (size_t i = nextCodePoint(word, from); i <= lettersEnd; i = nextCodePoint(word, i))
                ends.push_back(i);
            size_t lo = 0, hi = ends.size() - 1;  // ends[lo] always fits (or is the single first letter)
            while (lo < hi) {
                // Rounded up so that lo = mid makes progress: with lo 0 and hi 1, rounding down
                // would give 0 again and never end.
                const size_t mid = (lo + hi + 1) / 2;
                if (overflows(measured(word.substr(from, ends[mid] - from), run, px).width))
                    hi = mid - 1;
                else
                    lo = mid;
            }
            place(measured(word.substr(from, ends[lo] - from), run, px));
            lines_.emplace_back();
            from = ends[lo];
        }
        // The rest takes along the word's trailing spaces, which the loop left out of its widths.
        if (from < word.size()) place(measured(word.substr(from), run, px));
    }

    Renderer& renderer_;
    const std::vector<Text::Run>& runs_;
    float pixelScale_;
    float maxWidth_ = 0;
    std::vector<Line> lines_;
};

float heightOf(const std::vector<Line>& lines, float lineSpacing) {
    float total = 0;
    for (const Line& line : lines) total += line.height * lineSpacing;
    return total;
}

float widthOf(const std::vector<Line>& lines) {
    float widest = 0;
    for (const Line& line : lines) widest = std::max(widest, line.width);
    return widest;
}

// Keeps the lines that fit the height (the first one always) and ends the last kept line in an ellipsis
// that fits the width.
void cutToFit(std::vector<Line>& lines, Layout& layout, float width, float height, float lineSpacing) {
    size_t kept = 1;
    float total = lines[0].height * lineSpacing;
    while (kept < lines.size() && total + lines[kept].height * lineSpacing <= height + 1e-3f)
        total += lines[kept++].height * lineSpacing;
    lines.resize(kept);
    Line& last = lines.back();
    // A blank line has no piece to take a style from, so it gets no ellipsis.
    if (last.pieces.empty()) return;
    const Piece& model = last.pieces.back();
    const Piece ellipsis = layout.measured("\u2026", model.run, model.px);
    // Each pass strips trailing spaces, stops because the ellipsis fits, or drops one letter, and
    // measures a changed piece again. A piece that runs empty is removed and the one before it is
    // shortened.
    while (!last.pieces.empty()) {
        Piece& piece = last.pieces.back();
        const size_t letters = piece.text.find_last_not_of(' ');
        if (letters != std::string::npos && letters + 1 < piece.text.size()) {
            piece.text.erase(letters + 1);  // no space before the ellipsis
        } else if (piece.x + piece.width + ellipsis.width <= width + 1e-3f) {
            break;
        } else {
            // Drop the last letter (a whole UTF-8 sequence).
            size_t cut = piece.text.size();
            while (cut > 0 && (static_cast<unsigned char>(piece.text[--cut]) & 0xC0) == 0x80) {
            }
            // In né, three bytes, cut steps back from 3 over the continuation byte at 2 to the
            // lead byte at 1, leaving n.
            piece.text.erase(cut);
        }
        if (piece.text.empty()) {
            last.pieces.pop_back();
            continue;
        }
        piece.width = layout.measured(piece.text, piece.run, piece.px).width;
    }
    last.width = last.pieces.empty() ? 0 : last.pieces.back().x + last.pieces.back().width;
    Piece placed = ellipsis;
    placed.x = last.width;
    last.width += placed.width;
    last.pieces.push_back(std::move(placed));
}

}  // namespace

// Lays out at factor 1, so shrinkToFit has no effect on the result. Empty text or a scale of zero
// or less gives 0.
float Text::preferredHeight(Renderer& renderer) const {
    const float pixelScale = gameObject().worldMatrix().scaleY() * renderer.camera().pixelsPerUnit();
    if (text.empty() || pixelScale <= 0) return 0;
    const std::vector<Run> all = runs();
    Layout layout(renderer, all, pixelScale);
    return heightOf(layout.lay(1, wrap ? gameObject().localRect().w : 0, fontSize), lineSpacing);
}

void Text::draw(Renderer& renderer, const Affine& world, float alpha) {
    // Cleared first, so an early return does not leave the previous draw's bounds behind.
    lastShown_ = {};
    if (text.empty()) return;
    const Rect box = gameObject().localRect();
    const float pixelScale =
        world.scaleY() * renderer.camera().pixelsPerUnit();  // screen pixels per local unit
    if (pixelScale <= 0) return;

    const std::vector<Run> all = runs();
    Layout layout(renderer, all, pixelScale);
    const float maxWidth = wrap ? box.w : 0;
    float factor = 1;
    std::vector<Line> lines = layout.lay(factor, maxWidth, fontSize);
    const auto fits = [&](const std::vector<Line>& laid) {
        return heightOf(laid, lineSpacing) <= box.h + 1e-3f && widthOf(laid) <= box.w + 1e-3f;
    };
    if (shrinkToFit && !fits(lines)) {
        // The largest factor that fits, to within a few percent.
        float lo = std::clamp(minShrink, 0.01f, 1.f), hi = 1;
        // The smallest allowed factor is tried first: if even that overflows, no search is made
        // and the text is cut at that size.
        std::vector<Line> best = layout.lay(lo, maxWidth, fontSize);
        if (fits(best)) {
            // lo is a factor known to fit, with its lines in best, and hi is one taken not to.
            // From 0.5 to 1 with a limit of 0.8, the tries 0.75, 0.875, 0.8125, 0.78125, 0.796875
            // and 0.8046875 leave lo at 0.796875.
            for (int step = 0; step < 6; ++step) {
                const float mid = (lo + hi) / 2;
                std::vector<Line> tried = layout.lay(mid, maxWidth, fontSize);
                if (fits(tried)) {
                    lo = mid;
                    best = std::move(tried);
                } else {
                    hi = mid;
                }
            }
        } else {
            cutToFit(best, layout, box.w, box.h, lineSpacing);
            lastShown_.cut = true;
        }
        factor = lo;
        lines = std::move(best);
    }

    const float total = heightOf(lines, lineSpacing);
    const int a = static_cast<int>(alignment);
    // Depends on TextAnchor listing three columns per row, upper row first: MiddleRight is 5, so
    // column 2 and row 1.
    const int column = a % 3, row = a / 3;
    // y is the top of the first line and grows upwards. For a box from 0 to 100 and total 40 it
    // starts at 100, 70 or 40.
    float y = row == 0 ? box.y + box.h : row == 1 ? box.y + (box.h + total) / 2 : box.y + total;
    lastShown_.scale = factor;
    float left = box.x + box.w, right = box.x;
    for (const Line& line : lines) {
        const float x0 = column == 0   ? box.x
                         : column == 1 ? box.x + (box.w - line.width) / 2
                                       : box.x + box.w - line.width;
        left = std::min(left, x0);
        right = std::max(right, x0 + line.width);
        for (const Piece& p : line.pieces) {
            // Pieces of different sizes share the line's baseline.
            const float top = y - (line.ascent - p.ascent);
            const Run& run = all[p.run];
            // The draw's alpha is folded in here, and shadow and ring multiply by c.a below, so
            // all three fade together.
            const Color c = run.color.withAlpha(run.color.a * alpha);
            // The shadow is drawn first, the ring next and the letters last, so that the letters
            // end up on top.
            if (shadow) {
                // 1 / pixelScale is one screen pixel in local units, the least offset used. Size
                // 10 at factor 1 and pixelScale 1 would give 0.6 and gets 1.
                const float off = std::max(1.f / pixelScale, run.size * factor * 0.06f);
                renderer.drawText(p.text, run.bold, run.italic, p.px, {x0 + p.x + off * 0.6f, top - off},
                                  pixelScale, world, shadowColor.withAlpha(shadowColor.a * c.a));
            }
            if (outlineWidth > 0) {
                // Eight copies around the letter, at least a pixel away, make the ring.
                const float r = std::max(1.f / pixelScale, run.size * factor * outlineWidth);
                const Color ring = outlineColor.withAlpha(outlineColor.a * c.a);
                for (int k = 0; k < 8; ++k) {
                    const float angle = static_cast<float>(k) * 0.785398f;
                    renderer.drawText(p.text, run.bold, run.italic, p.px,
                                      {x0 + p.x + r * std::cos(angle), top + r * std::sin(angle)}, pixelScale,
                                      world, ring);
                }
            }
            renderer.drawText(p.text, run.bold, run.italic, p.px, {x0 + p.x, top}, pixelScale, world, c);
        }
        // After the last line y is the bottom edge of the block, which the bounds below use.
        y -= line.height * lineSpacing;
    }
    lastShown_.bounds = {left, y, std::max(0.f, right - left), total};
}

void Text::hashInto(uint64_t& hash) const {
    Graphic::hashInto(hash);
    hashCombine(hash, std::hash<std::string>{}(text));
    hashFloat(hash, fontSize);
    // Multiplying by 4 leaves the two low bits for the flags, so no two combinations share a
    // value: MiddleCenter, bold, without shadow is 4 * 4 + 2 = 18.
    hashCombine(hash, static_cast<uint64_t>(alignment) * 4 + (bold ? 2 : 0) + (shadow ? 1 : 0));
    hashFloat(hash, outlineWidth);
}

}  // namespace cascade
