#pragma once
// Helpers for building scene layouts: rectangles anchored in their parent, panels, labels and buttons.
#include <functional>
#include <string>

#include "platform/Math.h"
#include "platform/Text.h"

namespace cascade {

class SceneObject;
class Image;
class Button;

namespace ui {

// Palette of the interface.
inline const Color kInk = Color::rgba(0x1d, 0x2b, 0x24);
inline const Color kPaper = Color::rgba(0xf7, 0xf3, 0xe8);
inline const Color kGold = Color::rgba(0xf2, 0xc1, 0x4e);
inline const Color kBarTint = Color::rgba(0x06, 0x22, 0x16, 0xc8);
inline const Color kButtonTint = Color::rgba(0x13, 0x6b, 0x45);
// The layer behind a modal panel: one even, deep shade over everything, so nothing behind competes with it.
inline const Color kModalDim = {0.01f, 0.05f, 0.035f, 0.82f};
// Behind an open drop-down list: lighter, the panel that holds the list stays readable, but even as well.
inline const Color kListDim = {0.01f, 0.05f, 0.035f, 0.5f};

// Places an object: anchors (fractions of the parent), pivot, offset from the anchor point, and size added to
// the stretch of the anchors.
void place(SceneObject& object, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 sizeDelta);
// Stretches an object over its whole parent, with insets (left, bottom, right, top).
void fill(SceneObject& object, float left = 0, float bottom = 0, float right = 0, float top = 0);

SceneObject& panel(SceneObject& parent, const std::string& name, const std::string& sprite, Color tint,
                   float sliceBorder = 0);
Text& label(SceneObject& parent, const std::string& name, const std::string& text, float size, Color color,
            TextAnchor alignment = TextAnchor::MiddleCenter, bool bold = false);
// Makes `layer` a full-screen dimmed layer that takes every hit, with a paper board of the given size in the
// middle under a title and a gold rule; returns the board.
SceneObject& modalBoard(SceneObject& layer, Vec2 size, const std::string& title);
// A round button with an icon from UI/Icons.
Button& iconButton(SceneObject& parent, const std::string& name, const std::string& icon, float diameter,
                   std::function<void()> onClick);
// A rounded button with a caption.
Button& textButton(SceneObject& parent, const std::string& name, const std::string& caption, Vec2 size,
                   Color tint, std::function<void()> onClick);

}  // namespace ui
}  // namespace cascade
