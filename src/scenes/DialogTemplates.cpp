// The dialog boards: a dimmed backdrop over the whole screen that takes every hit (the dialogs are modal),
// with a paper board holding the title, the message and a centred row of buttons. Their texts come from the
// callers, the update offer's from the server, so they are shown as plain text; the board grows with a long
// message up to the screen's height, and the message wraps and sizes itself down to stay between the title
// and the buttons.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/Button.h"
#include "platform/Component.h"
#include "platform/Display.h"
#include "platform/Image.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"
#include "scenes/ButtonRow.h"
#include "scenes/Scenes.h"
#include "scenes/Ui.h"

namespace cascade {
namespace {

constexpr float kBoardHeight = 380;
constexpr float kMessageInset =
    232;  // the board's height less the message's: title and rule above, buttons below
constexpr float kScreenMargin = 24;  // kept free above and below a board grown to the screen's height

// Grows its board with the message, up to the screen's height less a margin, so that a long message keeps its
// full size while there is room; beyond that the message sizes itself down.
class BoardFitsMessage : public Component {
public:
    Text* message = nullptr;

    void Update() override {
        Renderer* renderer = Display::instance().renderer();
        const SceneObject* screen = gameObject().parent();  // the backdrop, which fills the canvas
        if (!renderer || !message || !screen) return;
        const float width = message->gameObject().localRect().w;
        const float scale = message->gameObject().worldMatrix().scaleY();
        if (message->text != measuredText_ || width != measuredWidth_ || scale != measuredScale_) {
            needed_ = message->preferredHeight(*renderer);
            measuredText_ = message->text;
            measuredWidth_ = width;
            measuredScale_ = scale;
        }
        const float room = std::max(kBoardHeight, screen->size().y - 2 * kScreenMargin);
        const float height = std::clamp(needed_ + kMessageInset, kBoardHeight, room);
        const Vec2 size = gameObject().size();
        if (std::fabs(size.y - height) > 0.5f) gameObject().setSize({size.x, height});
    }

private:
    std::string measuredText_;
    float measuredWidth_ = -1, measuredScale_ = 0, needed_ = 0;
};

const Color kSlate = Color::rgba(0x4a, 0x5a, 0x66);
const Color kBrick = Color::rgba(0x9c, 0x3b, 0x2e);

// A button whose actions come only from the dialog code at run time.
void boardButton(SceneObject& row, const char* name, Color tint, float width) {
    Button& button = ui::textButton(row, name, "", {width, 76}, tint, [] {});
    button.RemoveAllListeners();
    Text* label = button.gameObject().GetComponentInChildren<Text>(true);
    label->richText = false;
    label->wrap = false;
    label->shrinkToFit = true;
}

void buildBoard(SceneObject& root, float width, const std::vector<std::pair<const char*, Color>>& buttons) {
    ui::fill(root);
    auto& backdrop = root.AddComponent<Image>();
    backdrop.sprite = nullptr;
    backdrop.color = ui::kModalDim;

    SceneObject& board = ui::panel(root, "Board", "UI/Panel", ui::kPaper, 48);
    ui::place(board, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {width, kBoardHeight});
    Text& title = ui::label(board, "Title", "", 38, ui::kInk, TextAnchor::MiddleCenter, true);
    title.richText = false;
    title.wrap = false;
    title.shrinkToFit = true;
    ui::place(title.gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, -30}, {-80, 56});
    SceneObject& rule = ui::panel(board, "Rule", "UI/Pixel", ui::kGold);
    ui::place(rule, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -92}, {120, 4});
    Text& message =
        ui::label(board, "Message", "", 28, Color::rgba(0x33, 0x3d, 0x38), TextAnchor::MiddleCenter);
    message.lineSpacing = 1.15f;
    message.richText = false;
    message.shrinkToFit = true;
    ui::place(message.gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 12}, {-96, -kMessageInset});
    board.AddComponent<BoardFitsMessage>().message = &message;
    SceneObject& row = board.CreateChild("Buttons");
    ui::place(row, {0, 0}, {1, 0}, {0.5f, 0}, {0, 36}, {-60, 76});
    row.AddComponent<ButtonRow>();
    const float buttonWidth = buttons.size() > 2 ? 180 : 210;
    for (const auto& [name, tint] : buttons) boardButton(row, name, tint, buttonWidth);
}

}  // namespace

void registerDialogTemplates() {
    // Text displays in tree order: title, message, OK label, cancel label.
    Templates::registerTemplate("Prefab/NotiBoard", [](SceneObject& root) {
        buildBoard(root, 620, {{"ButtonOk", ui::kButtonTint}, {"ButtonCancel", kSlate}});
    });
    // Text displays in tree order: title, message, yes label, later label, no label.
    Templates::registerTemplate("Prefab/NotiBoard3", [](SceneObject& root) {
        buildBoard(root, 680,
                   {{"ButtonYes", ui::kButtonTint}, {"ButtonLater", kSlate}, {"ButtonNo", kBrick}});
    });
}

}  // namespace cascade
