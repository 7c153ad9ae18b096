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
    std::vector<Style> stack{{bold, false, fontSize, color}};
    // Open tags by kind, so a closing tag restores what was before its opening tag.
    std::vector<std::string> openKinds;
    std::string pending;
    bool newline = false;
    auto flush = [&] {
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
                    if (!openKinds.empty() && openKinds.back() == kind) {
                        flush();
                        openKinds.pop_back();
                        stack.pop_back();
                    } else {
                        handled = false;
                    }
                } else if (tag == "b") {
                    next.bold = true;
                } else if (tag == "i") {
                    next.italic = true;
                } else if (tag.rfind("size=", 0) == 0) {
                    char* end = nullptr;
                    const float size = std::strtof(tag.c_str() + 5, &end);
                    handled = end && *end == '\0' && size > 0;
                    next.size = size;
                } else if (tag.rfind("color=", 0) == 0) {
                    handled = parseColor(tag.substr(6), next.color);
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

void Text::draw(Renderer& renderer, const Affine& world, float alpha) {
    if (text.empty()) return;
    const Rect box = gameObject().localRect();
    const float pixelScale =
        world.scaleY() * renderer.camera().pixelsPerUnit();  // screen pixels per local unit
    if (pixelScale <= 0) return;

    // Lay the runs out in words, in local units.
    struct Piece {
        std::string text;
        const Run* run;
        int px;
        float width, height, ascent;
        float x = 0;
    };
    struct Line {
        std::vector<Piece> pieces;
        float width = 0, height = 0, ascent = 0;
    };
    const std::vector<Run> all = runs();
    std::vector<Line> lines(1);
    auto place = [&](Piece piece) {
        Line& line = lines.back();
        piece.x = line.width;
        line.width += piece.width;
        line.height = std::max(line.height, piece.height);
        line.ascent = std::max(line.ascent, piece.ascent);
        line.pieces.push_back(std::move(piece));
    };
    for (const Run& run : all) {
        if (run.newline) lines.emplace_back();
        const int px = std::max(1, static_cast<int>(std::lround(run.size * pixelScale)));
        size_t start = 0;
        while (start < run.text.size()) {
            // A word and the spaces after it.
            size_t end = run.text.find(' ', start);
            end = end == std::string::npos ? run.text.size() : run.text.find_first_not_of(' ', end);
            if (end == std::string::npos) end = run.text.size();
            std::string word = run.text.substr(start, end - start);
            const auto m = renderer.measure(word, run.bold, run.italic, px);
            Piece piece{word, &run, px, m.width / pixelScale, m.height / pixelScale, m.ascent / pixelScale};
            if (wrap && !lines.back().pieces.empty() && lines.back().width + piece.width > box.w + 1e-3f) {
                // Trailing spaces do not push a word to the next line.
                std::string trimmed = word.substr(0, word.find_last_not_of(' ') + 1);
                const auto mt = renderer.measure(trimmed, run.bold, run.italic, px);
                if (lines.back().width + mt.width / pixelScale > box.w + 1e-3f) lines.emplace_back();
            }
            place(std::move(piece));
            start = end;
        }
        if (run.text.empty()) {
            const auto m = renderer.measure(" ", run.bold, run.italic, px);
            lines.back().height = std::max(lines.back().height, m.height / pixelScale);
            lines.back().ascent = std::max(lines.back().ascent, m.ascent / pixelScale);
        }
    }
    float total = 0;
    for (auto& line : lines) {
        if (line.height == 0) line.height = fontSize;
        total += line.height * lineSpacing;
    }
    const int a = static_cast<int>(alignment);
    const int column = a % 3, row = a / 3;
    float y = row == 0 ? box.y + box.h : row == 1 ? box.y + (box.h + total) / 2 : box.y + total;
    for (const Line& line : lines) {
        const float x0 = column == 0   ? box.x
                         : column == 1 ? box.x + (box.w - line.width) / 2
                                       : box.x + box.w - line.width;
        for (const Piece& p : line.pieces) {
            // Pieces of different sizes share the line's baseline.
            const float top = y - (line.ascent - p.ascent);
            const Color c = p.run->color.withAlpha(p.run->color.a * alpha);
            if (shadow) {
                const float off = std::max(1.f / pixelScale, p.run->size * 0.06f);
                renderer.drawText(p.text, p.run->bold, p.run->italic, p.px,
                                  {x0 + p.x + off * 0.6f, top - off}, pixelScale, world,
                                  shadowColor.withAlpha(shadowColor.a * c.a));
            }
            renderer.drawText(p.text, p.run->bold, p.run->italic, p.px, {x0 + p.x, top}, pixelScale, world,
                              c);
        }
        y -= line.height * lineSpacing;
    }
}

void Text::hashInto(uint64_t& hash) const {
    Graphic::hashInto(hash);
    hashCombine(hash, std::hash<std::string>{}(text));
    hashFloat(hash, fontSize);
    hashCombine(hash, static_cast<uint64_t>(alignment) * 4 + bold * 2 + shadow);
}

}  // namespace cascade
