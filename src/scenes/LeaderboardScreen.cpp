// The leaderboard screen ("High Score") over the menu, and its row template "Prefab/RankElement": two lists
// side by side in a wide window, one above the other in a tall one, each a clipped scroll view.
#include "online/LeaderManager.h"
#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/Image.h"
#include "platform/RectMask.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/ScrollRect.h"
#include "platform/Text.h"
#include "platform/Texture.h"
#include "scenes/ClickSound.h"
#include "scenes/OrientedCanvas.h"
#include "scenes/Scenes.h"
#include "scenes/Ui.h"
#include "shell/NotiBoard.h"

namespace cascade {
namespace {

// An alpha of 0x9c is about 61%, so the gold of the player's own row shines through the plate.
const Color kRowPlate = Color::rgba(0xff, 0xff, 0xff, 0x9c);
const Color kOwnRow = Color::rgba(0xf2, 0xc1, 0x4e);
const Color kListWell = Color::rgba(0xe9, 0xe2, 0xcf);
const Color kRankInk = Color::rgba(0x4a, 0x5a, 0x66);
const Color kScoreInk = Color::rgba(0x13, 0x6b, 0x45);
constexpr float kRowHeight = 72;
// Left free under the lists.
constexpr float kBoardInset = 28;
// Left free above the lists: the title reaches down to 78 and the rule under it to 86, which
// leaves 10 before the lists begin.
constexpr float kTitleBand = 96;
constexpr float kCaptionBand = 52;
constexpr float kGap = 24;

// One row: its own image is the highlight of the player's row; a plate, the medal or the rank, the name line
// with the flag before it, and the score.
void buildRankElement(SceneObject& row) {
    row.setSize({560, kRowHeight});
    auto& highlight = row.AddComponent<Image>();
    highlight.sprite = TextureCache::get("UI/Button");
    highlight.setSliced(32, 0.5f);
    highlight.color = kOwnRow;
    highlight.raycastTarget = false;
    // Only the image component is switched off. Deactivating the row object instead would hide its
    // children too.
    highlight.enabled = false;

    // A plain fill: a scrolling list draws a dozen of them every frame.
    SceneObject& plate = ui::panel(row, "Plate", "UI/Pixel", kRowPlate);
    plate.GetComponent<Image>()->sprite = nullptr;
    plate.GetComponent<Image>()->raycastTarget = false;
    // The margin of 4 leaves a rim where the highlight shows at full strength around the plate.
    ui::fill(plate, 4, 4, 4, 4);

    SceneObject& icon = ui::panel(row, "Icon", "Sprites/icon_rank_gd", {1, 1, 1, 1});
    icon.GetComponent<Image>()->preserveAspect = true;
    icon.GetComponent<Image>()->raycastTarget = false;
    ui::place(icon, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {46, 0}, {58, 58});
    icon.SetActive(false);

    // The rank shares its place with the medal: the text box spans 8 to 86 and the icon 17 to 75,
    // so just one of them should be visible.
    Text& rank = ui::label(row, "MyRank", "", 26, kRankInk, TextAnchor::MiddleCenter, true);
    rank.wrap = false;
    rank.shrinkToFit = true;
    rank.richText = false;
    ui::place(rank.gameObject(), {0, 0}, {0, 1}, {0, 0.5f}, {8, 0}, {78, 0});

    Text& name = ui::label(row, "TextTen", "", 32, ui::kInk, TextAnchor::MiddleLeft);
    name.shrinkToFit = true;
    name.minShrink = 0.55f;
    name.lineSpacing = 0.95f;
    ui::fill(name.gameObject(), 148, 6, 196, 6);
    // A child of the name, hung outside its left edge. With the name starting at 148 the flag
    // covers 92 to 138, just right of the rank column. Its alpha of 0 keeps it invisible until a
    // colour is set.
    SceneObject& flag = ui::panel(name.gameObject(), "Flag", "UI/Pixel", {1, 1, 1, 0});
    flag.GetComponent<Image>()->preserveAspect = true;
    flag.GetComponent<Image>()->raycastTarget = false;
    ui::place(flag, {0, 0.5f}, {0, 0.5f}, {1, 0.5f}, {-10, 0}, {46, 32});

    Text& score = ui::label(row, "TextXu", "", 26, kScoreInk, TextAnchor::MiddleRight, true);
    score.wrap = false;
    score.shrinkToFit = true;
    ui::place(score.gameObject(), {1, 0}, {1, 1}, {1, 0.5f}, {-18, 0}, {182, -8});
}

// Places the two lists for the canvas's shape: side by side when wide, stacked when tall.
class LeaderboardLayout : public Component {
public:
    SceneObject* board = nullptr;
    SceneObject* lists[2] = {nullptr, nullptr};

    void Awake() override { Update(); }
    // Runs again on each update, so a resized or turned window is followed without any event. A
    // square board counts as wide.
    void Update() override {
        // The board is assigned after the component is added, so a call before that has nothing to
        // measure.
        if (!board) return;
        const Vec2 size = board->size();
        const bool tall = size.y > size.x;
        const float height = size.y - kTitleBand - kBoardInset;
        for (int i = 0; i < 2; ++i) {
            SceneObject* list = lists[i];
            if (!list) continue;
            const auto at = static_cast<float>(i);
            if (tall) {
                // On a 720 by 1280 board the height left is 1156, so each list is 566 high. The
                // second starts 686 below the top and ends at 1252, 28 above the bottom edge.
                const float h = (height - kGap) / 2;
                ui::place(*list, {0, 1}, {1, 1}, {0.5f, 1}, {0, -kTitleBand - at * (h + kGap)},
                          {-2 * kGap, h});
            } else {
                // On a 1280 by 720 board each list is 604 wide and 596 high. They start at 24 and
                // 652, leaving a gap of 24 at both sides and between them.
                const float w = (size.x - 3 * kGap) / 2;
                ui::place(*list, {0, 1}, {0, 1}, {0, 1}, {kGap + at * (w + kGap), -kTitleBand}, {w, height});
            }
        }
    }
};

// What buildScreen needs to wire up one list; range is null for a list that has no range text.
struct ListParts {
    SceneObject* list;
    Text* caption;
    Text* range;
    ScrollRect* scroll;
    SceneObject* content;
};

// The list's name becomes part of its objects' names, such as ScrollTop and ContentTop, and the
// exact text MyRank also decides whether a range is added.
ListParts buildList(SceneObject& board, const std::string& list) {
    SceneObject& column = board.CreateChild("List" + list);
    Text& caption = ui::label(column, list + "Text", "", 32, ui::kInk, TextAnchor::MiddleLeft, true);
    ui::place(caption.gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {-24, kCaptionBand});
    Text* range = nullptr;
    if (list == "MyRank") {
        range = &ui::label(column, "myRankRange", "", 26, kRankInk, TextAnchor::MiddleRight, true);
        range->richText = false;
        // Takes the same rectangle as the caption; the caption is aligned left and the range
        // right, so they share one line.
        ui::place(range->gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {-24, kCaptionBand});
    }
    SceneObject& viewport = ui::panel(column, "Scroll" + list, "UI/Pixel", kListWell);
    viewport.GetComponent<Image>()->sprite = nullptr;
    ui::place(viewport, {0, 0}, {1, 1}, {0.5f, 0}, {0, 0}, {0, -kCaptionBand - 6});
    viewport.AddComponent<RectMask>();
    auto& scroll = viewport.AddComponent<ScrollRect>();
    SceneObject& content = viewport.CreateChild("Content" + list);
    // Hung from the top of the viewport with no height yet, so rows extend it downwards.
    ui::place(content, {0, 1}, {1, 1}, {0.5f, 1}, {0, -8}, {-16, 0});
    scroll.content = &content;
    return {&column, &caption, range, &scroll, &content};
}

SceneObject& buildScreen() {
    // Lives until the function returns. By then the fields of LeaderManager and LeaderboardLayout,
    // which are assigned after the components are added, are all set.
    SceneObject::AwakeBatch batch;
    SceneObject& screen = SceneManager::sceneRoot().CreateChild("Leaderboard");
    auto& canvas = screen.AddComponent<Canvas>();
    canvas.sortingOrder = NotiBoard::kSortingOrder - 10;  // over the menu, under the dialogs
    screen.AddComponent<OrientedCanvas>();
    // The board covers the whole screen and takes every hit; the menu under it is hidden while it is open.
    // Plain fills (no picture) draw fastest in software.
    SceneObject& board = ui::panel(screen, "Board", "UI/Pixel", ui::kPaper);
    ui::fill(board);
    board.GetComponent<Image>()->sprite = nullptr;
    board.GetComponent<Image>()->raycastTarget = true;

    Text& title = ui::label(board, "TitleText", "", 44, ui::kInk, TextAnchor::MiddleCenter, true);
    ui::place(title.gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, -18}, {-200, 60});
    SceneObject& rule = ui::panel(board, "Rule", "UI/Pixel", ui::kGold);
    ui::place(rule, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -82}, {140, 4});

    auto& manager = screen.AddComponent<LeaderManager>();
    const Handle<LeaderManager> handle(&manager);
    Button& close = ui::iconButton(board, "ButtonCloseLeaderboard", "close", 60, [handle] {
        if (handle) handle->Close();
    });
    close.gameObject().AddComponent<ClickSound>();
    ui::place(close.gameObject(), {1, 1}, {1, 1}, {0.5f, 0.5f}, {-46, -48}, {60, 60});

    // The first list goes left or on top, depending on the shape of the board.
    const ListParts mine = buildList(board, "MyRank");
    const ListParts top = buildList(board, "Top");
    auto& layout = board.AddComponent<LeaderboardLayout>();
    layout.board = &board;
    layout.lists[0] = mine.list;
    layout.lists[1] = top.list;

    // Created after both lists, so it lies over them in the middle of the board.
    SceneObject& offline =
        ui::panel(board, "connectRequirement", "UI/Panel", Color::rgba(0xff, 0xff, 0xff), 48);
    ui::place(offline, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -30}, {520, 150});
    Text& notice = ui::label(offline, "OfflineText", "", 28, ui::kInk, TextAnchor::MiddleCenter, true);
    ui::fill(notice.gameObject(), 36, 16, 36, 16);

    manager.TitleText = &title;
    manager.MyRankText = mine.caption;
    manager.TopText = top.caption;
    manager.myRankRange = mine.range;
    manager.OfflineText = &notice;
    manager.connectRequirement = &offline;
    // Both arrays hold the player's list at index 0 and the top list at index 1, and must stay in
    // step.
    manager.listRankScroll = {mine.scroll, top.scroll};
    manager.contentGrid = {mine.content, top.content};
    // The same constant sizes the row template, so the manager's row height agrees with the rows
    // it gets.
    manager.rowHeight = kRowHeight;
    // Looked up by name: the menu gives its root canvas this name. This screen's own object is
    // called Leaderboard and cannot be mistaken for it.
    manager.covered = SceneObject::Find("Canvas");
    return screen;
}

}  // namespace

void registerLeaderboardTemplates() {
    Templates::registerTemplate(LeaderManager::kRowTemplate, buildRankElement);
}

// Keeps a single screen: an existing one is shown again, and only when there is none is it built.
void openLeaderboard() {
    if (LeaderManager* screen = LeaderManager::Instance()) {
        screen->Show();
        return;
    }
    buildScreen();
}

}  // namespace cascade
