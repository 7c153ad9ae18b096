/*
 * Builds the playing scene for one orientation: the table anchors, the controller with its
 * components, the bars and buttons, the pause panel, the win banner and the dark backdrop. The
 * GameScript is created early and its pointers are filled in as each widget comes into being, so
 * code that needs the game has to come after that step. The canvases are stacked by sorting order:
 * felt at -100, backdrop at -50, banner at -40, interface at 0 and effects at 10. Button callbacks
 * run long after the build, so they reach the game through GameScript::instance or a handle and
 * test it before each call.
 */
#include "game/BackGroundScript.h"
#include "game/CardClickEffect.h"
#include "game/EndGameEffect.h"
#include "game/GameScript.h"
#include "game/KeyboardPlay.h"
#include "game/SuggestManager.h"
#include "game/WinBanner.h"
#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/Image.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"
#include "platform/Texture.h"
#include "scenes/Scenes.h"
#include "scenes/TableLayout.h"
#include "scenes/Ui.h"
#include "shell/ExitGame.h"
#include "shell/GameObjectManager.h"
#include "shell/NotiBoard.h"

namespace cascade {
namespace {

// Used both for the height of the drawn bar and for the space reported to TableLayout, so changing
// it here moves the two together.
constexpr float kTopBar = 72;
constexpr float kBottomBar = 96;  // portrait only: the buttons sit at the bottom, in thumb reach
constexpr float kIconButton = 56;

// The reference size is swapped with the orientation. As the canvases of this scene all come from
// here with the same flag, offsets mean the same distance on each layer.
Canvas& makeCanvas(SceneObject& root, const std::string& name, bool portrait, int sortingOrder) {
    SceneObject& object = root.CreateChild(name);
    auto& canvas = object.AddComponent<Canvas>();
    canvas.referenceResolution = portrait ? Vec2{720, 1280} : Vec2{1280, 720};
    canvas.sortingOrder = sortingOrder;
    return canvas;
}

// A caption over a value, e.g. SCORE / 1250; returns the value's text.
Text& statGroup(SceneObject& bar, const std::string& groupName, const std::string& valueName,
                const std::string& caption, float x, float anchorX) {
    SceneObject& group = bar.CreateChild(groupName);
    // The group stretches over the bar's height less 8, so 64 units in a bar of 72. The x offset
    // counts from anchorX: 0 is the left edge of the bar, 1 the right edge.
    ui::place(group, {anchorX, 0}, {anchorX, 1}, {0.5f, 0.5f}, {x, 0}, {180, -8});
    Text& title = ui::label(group, "Caption", caption, 15, ui::kGold, TextAnchor::UpperCenter, true);
    ui::place(title.gameObject(), {0, 0.5f}, {1, 1}, {0.5f, 1}, {0, -2}, {0, 0});
    Text& value = ui::label(group, valueName, "", 28, ui::kPaper, TextAnchor::LowerCenter, true);
    value.shadow = true;
    // The value takes the lower 62% and the caption the upper half, so the boxes overlap by 12% of
    // the height. Aligning one text to the bottom and the other to the top keeps the letters
    // apart.
    ui::place(value.gameObject(), {0, 0}, {1, 0.62f}, {0.5f, 0}, {0, 2}, {0, 0});
    return value;
}

// The banner of a won game, over the dark backdrop and under the cards and the effects, in the space the
// emptied columns leave, clear of their frames.
void buildWinBanner(SceneObject& root, bool portrait, GameScript& game) {
    Canvas& layer = makeCanvas(root, "BannerCanvas", portrait, -40);
    SceneObject& banner =
        ui::panel(layer.gameObject(), "WinBanner", "UI/Panel", ui::kBarTint.withAlpha(0.9f), 48);
    // The banner is only looked at, so it takes no hits and leaves taps to what lies beneath.
    banner.GetComponent<Image>()->raycastTarget = false;
    const Vec2 size = portrait ? Vec2{640, 250} : Vec2{700, 230};
    ui::place(banner, {0.5f, portrait ? 0.46f : 0.22f}, {0.5f, portrait ? 0.46f : 0.22f}, {0.5f, 0.5f},
              {0, 0}, size);
    Text& title = ui::label(banner, "Title", "You won!", 56, ui::kGold, TextAnchor::MiddleCenter, true);
    title.shadow = true;
    ui::place(title.gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, -20}, {0, 76});
    const char* captions[3] = {"SCORE", "TIME", "TOTAL SCORE"};
    const char* names[3] = {"WinScore", "WinTime", "WinTotal"};
    Text* values[3] = {};
    for (int i = 0; i < 3; ++i) {
        // The index runs over -1, 0 and 1, which centres the middle group. With a width of 700 the
        // groups sit at -210, 0 and 210, each 210 wide, so they touch without overlapping and
        // leave 5% of the banner free on either side.
        const float x = (static_cast<float>(i) - 1) * size.x * 0.3f;
        SceneObject& group = banner.CreateChild(std::string(names[i]) + "Group");
        ui::place(group, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {x, 26}, {size.x * 0.3f, 100});
        Text& caption =
            ui::label(group, "Caption", captions[i], 17, ui::kGold, TextAnchor::UpperCenter, true);
        ui::place(caption.gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 26});
        Text& value = ui::label(group, names[i], "", 38, ui::kPaper, TextAnchor::LowerCenter, true);
        value.shadow = true;
        // A long number must stay on one line inside its group, so it shrinks instead of wrapping.
        value.wrap = false;
        value.shrinkToFit = true;
        ui::place(value.gameObject(), {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 60});
        values[i] = &value;
    }
    auto& component = banner.AddComponent<WinBanner>();
    // The indexes follow the order of the names array above; reordering the names means changing
    // these three lines as well.
    component.score = values[0];
    component.time = values[1];
    component.total = values[2];
    game.winBanner = &component;
}

}  // namespace

// The flag is read once, while building: canvas sizes, bar positions and button spacing are fixed
// by it, and nothing in this function reacts to a later change of shape.
void buildGameScene(SceneObject& root, bool portrait) {
    // ---- the table background (behind everything; a tap there drops the selection), with the selection
    // borders
    Canvas& background = makeCanvas(root, "Background", portrait, -100);
    SceneObject& felt = ui::panel(background.gameObject(), "Felt", "Textures/Felt", {1, 1, 1, 1});
    ui::fill(felt);
    felt.GetComponent<Image>()->atScreenSize = true;
    felt.AddComponent<BackGroundScript>();
    // Kept as a reference because its container, the Cards object, is created only further down.
    auto& borders = felt.AddComponent<CardClickEffect>();

    // ---- anchors of the piles, in world units
    SceneObject& table = root.CreateChild("Table");
    auto& layout = table.AddComponent<TableLayout>();
    layout.portrait = portrait;
    layout.topBarUnits = kTopBar;
    // In landscape the buttons sit inside the top bar, so no room is kept free at the bottom.
    layout.bottomBarUnits = portrait ? kBottomBar : 0;
    layout.deck = &table.CreateChild("DeckPosition");
    // An anchor's place in its list is the index of its pile, and the same lists go to GameScript
    // later, so the anchors must be added in ascending order.
    for (int i = 0; i < 3; ++i)
        layout.waste.push_back(&table.CreateChild("WastePosition" + std::to_string(i)));
    for (int i = 0; i < 7; ++i)
        layout.columns.push_back(&table.CreateChild("TablePosition" + std::to_string(i)));
    for (int i = 0; i < 4; ++i)
        layout.foundations.push_back(&table.CreateChild("SuitPosition" + std::to_string(i)));

    // ---- cards and pile frames
    borders.container = &root.CreateChild("Cards");

    // ---- interface
    Canvas& canvas = makeCanvas(root, "Canvas", portrait, 0);
    // The bar heights given to the layout are in the units of this canvas, the one that holds the
    // bars.
    layout.canvas = &canvas;
    SceneObject& ui = canvas.gameObject();
    SceneObject& controller = root.CreateChild("GameController");
    auto& game = controller.AddComponent<GameScript>();
    controller.AddComponent<SuggestManager>();
    controller.AddComponent<EndGameEffect>().firworkColor = {
        Color::rgba(0xff, 0xd2, 0x3f), Color::rgba(0xff, 0x4d, 0x6d), Color::rgba(0x4d, 0xd8, 0xff),
        Color::rgba(0x9d, 0xff, 0x5c), Color::rgba(0xff, 0x8a, 0x2b), Color::rgba(0xd0, 0x7b, 0xff),
        Color::rgba(0xff, 0xff, 0xff)};
    // The game and the layout refer to the same anchor objects, so an anchor that moves has moved
    // for both.
    game.DeckPosition = layout.deck;
    game.WastePosition = layout.waste;
    game.TablePosition = layout.columns;
    game.SuitPosition = layout.foundations;

    SceneObject& topBar = ui::panel(ui, "TopBar", "UI/Pixel", ui::kBarTint);
    ui::place(topBar, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, kTopBar});
    game.score_value = &statGroup(topBar, "ScoreGroup", "score_value", "SCORE", portrait ? 110 : 150, 0);
    game.time_value =
        &statGroup(topBar, "TimeGroup", "time_value", "TIME", portrait ? -110 : 0, portrait ? 1 : 0.5f);
    // The total is placed exactly where the time is in both orientations, so only one of the two
    // groups can be shown at a time.
    game.total_score = &statGroup(topBar, "TotalGroup", "total_score", "TOTAL SCORE", portrait ? -110 : 0,
                                  portrait ? 1 : 0.5f);
    // The parent is the whole group, so hiding it hides the caption together with the number.
    game.total_score->gameObject().parent()->SetActive(false);

    // Undo, pause, new game and back to menu: right of the top bar (landscape) or along the bottom
    // (portrait).
    SceneObject& buttons =
        portrait ? ui::panel(ui, "BottomBar", "UI/Pixel", ui::kBarTint) : topBar.CreateChild("Buttons");
    // The landscape strip is as wide as four buttons of 56 and three gaps of 20, which makes 284,
    // and it ends 16 short of the right edge.
    if (portrait)
        ui::place(buttons, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, kBottomBar});
    else
        ui::place(buttons, {1, 0}, {1, 1}, {1, 0.5f}, {-16, 0}, {4 * kIconButton + 3 * 20, 0});
    const float size = portrait ? 68 : kIconButton;
    const float spacing = portrait ? 150 : kIconButton + 20;
    struct ButtonSpec {
        const char* name;
        const char* icon;
        std::function<void()> action;
    };
    // New game and back to menu ask first unless the game is won; the back key leads to the exit flow.
    SceneObject& flow = root.CreateChild("GameObjectManager");
    auto& flowManager = flow.AddComponent<GameObjectManager>();
    // The manager asks through callbacks, so it gets the state at the moment of the question and
    // not the one at build time.
    flowManager.isGameWon = [] { return GameScript::IsGameState(GameScript::GameState::gamewon); };
    flowManager.abandonGame = [] {
        if (GameScript* game = GameScript::instance.get()) game->abandonGame();
    };
    // The callbacks copy this local handle. Capturing it by reference would leave them with a dead
    // variable once the function returns.
    const Handle<GameObjectManager> manager(&flowManager);
    flow.AddComponent<ExitGame>();
    auto& keyboard = controller.AddComponent<KeyboardPlay>();
    keyboard.newGame = [manager] {
        if (manager) manager->NewGame();
    };
    // A dialog counts as open only if its object exists and is active along with its parents;
    // either board may be null.
    keyboard.dialogOpen = [] {
        const SceneObject* board = NotiBoard::notiBoard();
        const SceneObject* choice = NotiBoard::notiChoose3();
        return (board != nullptr && board->activeInHierarchy()) ||
               (choice != nullptr && choice->activeInHierarchy());
    };
    // The array order is the order on screen, from left to right.
    const ButtonSpec buttonSpecs[4] = {
        {"ButtonBackToMenu", "home",
         [manager] {
             if (manager) manager->BackToMenu();
         }},
        {"NewGameButton", "restart",
         [manager] {
             if (manager) manager->NewGame();
         }},
        {"PauseButton", "pause",
         [] {
             if (GameScript::instance) GameScript::instance->PauseGame();
         }},
        {"ButtonUndo", "undo",
         [] {
             if (GameScript::instance) GameScript::instance->Undo();
         }},
    };
    for (int i = 0; i < 4; ++i) {
        Button& b =
            ui::iconButton(buttons, buttonSpecs[i].name, buttonSpecs[i].icon, size, buttonSpecs[i].action);
        // Portrait offsets count from the middle of the bar: -225, -75, 75 and 225. Landscape
        // offsets count from the left edge of the strip: 28, 104, 180 and 256, so the last button
        // ends at 284, the full width of the strip.
        const float x = portrait ? (static_cast<float>(i) - 1.5f) * spacing
                                 : size / 2 + static_cast<float>(i) * (size + 20);
        ui::place(b.gameObject(), {portrait ? 0.5f : 0, 0.5f}, {portrait ? 0.5f : 0, 0.5f}, {0.5f, 0.5f},
                  {x, 0}, {size, size});
    }
    // Found by the names in buttonSpecs; a renamed entry has to be renamed here too.
    game.NewGameButton = buttons.FindChild("NewGameButton");
    game.PauseButton = buttons.FindChild("PauseButton");

    // The auto-complete button takes the stock's place once the stock is empty.
    // The controller sizes it to the cards, so its icon keeps its share of the circle.
    Button& solve = ui::iconButton(ui, "ButtonSolve", "wand", 92, [] {
        if (GameScript::instance) GameScript::instance->Solve();
    });
    solve.gameObject().GetComponent<Image>()->color = ui::kGold;
    // Anchors at 22% and 78% with no fixed size give the icon 56% of the button, about 52 units at
    // the initial 92, and the same share at any other size.
    ui::place(*solve.gameObject().FindChild("Icon"), {0.22f, 0.22f}, {0.78f, 0.78f}, {0.5f, 0.5f}, {0, 0},
              {0, 0});
    solve.gameObject().SetActive(false);
    game.ButtonSolve = &solve.gameObject();

    // The pause panel covers the table, so a paused game can be neither played nor studied.
    SceneObject& pause = ui::panel(ui, "PausePanel", "Textures/Felt", {0.55f, 0.55f, 0.55f, 1});
    ui::fill(pause);
    pause.GetComponent<Image>()->atScreenSize = true;
    SceneObject& board = ui::panel(pause, "Board", "UI/Panel", ui::kPaper, 48);
    ui::place(board, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {440, 260});
    Text& paused = ui::label(board, "Title", "Paused", 44, ui::kInk, TextAnchor::MiddleCenter, true);
    ui::place(paused.gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, -36}, {0, 60});
    Button& resume = ui::textButton(board, "ButtonResume", "Resume", {240, 76}, ui::kButtonTint, [] {
        if (GameScript::instance) GameScript::instance->ResumeGame();
    });
    ui::place(resume.gameObject(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 40}, {240, 76});
    pause.SetActive(false);
    game.PausePanel = &pause;

    buildWinBanner(root, portrait, game);

    // ---- effects above the interface
    makeCanvas(root, "CanvasFX", portrait, 10);
    // The dark backdrop of the win animations lies over the felt and under the cards and their fireworks.
    Canvas& backdrop = makeCanvas(root, "Backdrop", portrait, -50);
    SceneObject& blackBG = ui::panel(backdrop.gameObject(), "blackBG", "UI/Pixel", {0, 0, 0, 0.8f});
    ui::fill(blackBG);
    // The backdrop darkens the felt but takes no hits, so it does not block taps while it is
    // shown.
    blackBG.GetComponent<Image>()->raycastTarget = false;
    blackBG.SetActive(false);
    game.blackBG = &blackBG;
}

}  // namespace cascade
