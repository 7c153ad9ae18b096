/*
 * Builds interface objects in code. Each builder adds a named child to a parent, gives it its
 * components and returns a reference for further changes, except that modalBoard dresses an
 * existing layer and returns the board inside it. Boards and buttons are composed from panel and
 * label, with place and fill setting their rectangles. A new button has only its size set, so the
 * caller positions it afterwards.
 */
#include "scenes/Ui.h"

#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"

namespace cascade::ui {

// Where the two anchors coincide on an axis, sizeDelta is the size itself; where they differ, it
// is added to the span between them, so a negative value insets the object.
void place(SceneObject& object, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 sizeDelta) {
    object.rect.anchorMin = anchorMin;
    object.rect.anchorMax = anchorMax;
    object.rect.pivot = pivot;
    object.rect.sizeDelta = sizeDelta;
    object.anchoredPosition = {position.x, position.y, 0};
}

// Turns four edge margins into a centre offset and a size change. Margins of 96, 24, 24 and 68
// give position (36, -22) and sizeDelta (-120, -92).
void fill(SceneObject& object, float left, float bottom, float right, float top) {
    place(object, {0, 0}, {1, 1}, {0.5f, 0.5f}, {(left - right) / 2, (bottom - top) / 2},
          {-(left + right), -(bottom + top)});
}

// An empty sprite name leaves the image without a sprite, and a border of zero or less leaves it
// unsliced.
SceneObject& panel(SceneObject& parent, const std::string& name, const std::string& sprite, Color tint,
                   float sliceBorder) {
    SceneObject& object = parent.CreateChild(name);
    auto& image = object.AddComponent<Image>();
    if (!sprite.empty()) image.sprite = TextureCache::get(sprite);
    image.color = tint;
    if (sliceBorder > 0) image.setSliced(sliceBorder, 0.5f);
    return object;
}

Text& label(SceneObject& parent, const std::string& name, const std::string& text, float size, Color color,
            TextAnchor alignment, bool bold) {
    SceneObject& object = parent.CreateChild(name);
    auto& t = object.AddComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.color = color;
    t.alignment = alignment;
    t.bold = bold;
    return t;
}

SceneObject& modalBoard(SceneObject& layer, Vec2 size, const std::string& title) {
    fill(layer);
    layer.AddComponent<Image>().color = kModalDim;
    SceneObject& board = panel(layer, "Board", "UI/Panel", kPaper, 48);
    place(board, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size);
    Text& heading = label(board, "Title", title, 38, kInk, TextAnchor::MiddleCenter, true);
    place(heading.gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, -30}, {-80, 56});
    SceneObject& rule = panel(board, "Rule", "UI/Pixel", kGold);
    place(rule, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -92}, {120, 4});
    return board;
}

Button& iconButton(SceneObject& parent, const std::string& name, const std::string& icon, float diameter,
                   std::function<void()> onClick) {
    SceneObject& object = panel(parent, name, "UI/Circle", kButtonTint);
    object.setSize({diameter, diameter});
    SceneObject& glyph = panel(object, "Icon", "UI/Icons/" + icon, kPaper);
    glyph.GetComponent<Image>()->raycastTarget = false;
    glyph.GetComponent<Image>()->preserveAspect = true;
    // A margin of 22% on each side leaves the icon 56% of the diameter, about 31 for a 56 button.
    fill(glyph, diameter * 0.22f, diameter * 0.22f, diameter * 0.22f, diameter * 0.22f);
    auto& button = object.AddComponent<Button>();
    button.AddListener(std::move(onClick));
    return button;
}

Button& textButton(SceneObject& parent, const std::string& name, const std::string& caption, Vec2 size,
                   Color tint, std::function<void()> onClick) {
    SceneObject& object = panel(parent, name, "UI/Button", tint, 32);
    object.setSize(size);
    // panelButton in the statistics screen looks this child up by the name "Text".
    Text& text = label(object, "Text", caption, size.y * 0.42f, kPaper, TextAnchor::MiddleCenter, true);
    text.shadow = true;
    fill(text.gameObject(), 8, 4, 8, 4);
    auto& button = object.AddComponent<Button>();
    button.AddListener(std::move(onClick));
    return button;
}

}  // namespace cascade::ui
