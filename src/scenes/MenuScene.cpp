/*
 * Builds the menu and the splash scene. Both start from the same backdrop, whose canvas object
 * carries the widgets. The menu first creates its controller components, then the buttons that
 * call them, and last the options, statistics, nickname and policy panels, so that these lie over
 * the buttons. The statistics and options buttons look up their panels by name when clicked, which
 * lets them be wired before the panels exist. Callbacks that need a component hold a handle and
 * test it on each call.
 */
#include <string>
#include <vector>

#include "common/SavedGame.h"
#include "online/BackendManager.h"
#include "online/InputName.h"
#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/Dropdown.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"
#include "platform/Texture.h"
#include "platform/Toggle.h"
#include "scenes/ClickSound.h"
#include "scenes/OrientedCanvas.h"
#include "scenes/Scenes.h"
#include "scenes/Ui.h"
#include "shell/ExitGame.h"
#include "shell/LoadingFirst.h"
#include "shell/MenuPlayScript.h"
#include "shell/OrientationConfig.h"
#include "shell/PopupOptions.h"
#include "shell/SplashLoad.h"
#include "shell/StatisticsPanel.h"

namespace cascade {
namespace {

const Color kSlate = Color::rgba(0x4a, 0x5a, 0x66);
const Color kMuted = Color::rgba(0x5d, 0x66, 0x61);
const Color kPlayTint = Color::rgba(0x1f, 0x8a, 0x57);

// A button with the click sound and a caption of the given size.
Button& menuButton(SceneObject& parent, const std::string& name, const std::string& caption, Vec2 size,
                   Color tint, float captionSize, std::function<void()> onClick) {
    Button& button = ui::textButton(parent, name, caption, size, tint, std::move(onClick));
    button.gameObject().AddComponent<ClickSound>();
    // The caption sits in a child named Text, created by the call above; its size can be changed
    // only once that child exists.
    button.gameObject().FindChild("Text")->GetComponent<Text>()->fontSize = captionSize;
    return button;
}

// The felt and the title art shared by the splash and the menu.
SceneObject& backdrop(SceneObject& root, Vec2 logoAt, float logoHeight) {
    // The leaderboard looks this object up by its name to know which screen it covers, so a new
    // name has to be changed there too.
    SceneObject& canvasObject = root.CreateChild("Canvas");
    canvasObject.AddComponent<Canvas>();
    canvasObject.AddComponent<OrientedCanvas>();
    SceneObject& felt = ui::panel(canvasObject, "Felt", "Textures/Felt", {1, 1, 1, 1});
    ui::fill(felt);
    felt.GetComponent<Image>()->atScreenSize = true;
    SceneObject& logo = ui::panel(canvasObject, "Logo", "Textures/Logo", {1, 1, 1, 1});
    logo.GetComponent<Image>()->preserveAspect = true;
    logo.GetComponent<Image>()->raycastTarget = false;
    // As wide as fits in a tall window, as tall as given in a wide one.
    ui::place(logo, {0.05f, 0.5f}, {0.95f, 0.5f}, {0.5f, 0.5f}, logoAt, {0, logoHeight});
    return canvasObject;
}

// A row of the options board: a caption on the left; returns the row for its control on the right.
SceneObject& optionRow(SceneObject& board, const std::string& name, const std::string& caption, float y) {
    SceneObject& row = board.CreateChild(name + "Row");
    // The offset y is negative, counted down from the top of the board. The rows are 64 high and
    // are placed 80 apart at -124, -204 and -284, which leaves 16 between them.
    ui::place(row, {0, 1}, {1, 1}, {0.5f, 1}, {0, y}, {-96, 64});
    Text& text = ui::label(row, "Caption", caption, 28, ui::kInk, TextAnchor::MiddleLeft, true);
    ui::place(text.gameObject(), {0, 0}, {0.5f, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    return row;
}

// Builds an on/off switch at the right end of its row, with the panel image serving as the
// coloured track and the knob as a separate child.
Toggle& makeSwitch(SceneObject& row, const std::string& name) {
    SceneObject& object = ui::panel(row, name, "UI/Button", {1, 1, 1, 1});
    object.GetComponent<Image>()->setSliced(32, 0.75f);
    ui::place(object, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {0, 0}, {108, 54});
    SceneObject& knob = ui::panel(object, "Knob", "UI/Circle", {1, 1, 1, 1});
    // The knob lies over the track and would otherwise catch the hit meant for the switch.
    knob.GetComponent<Image>()->raycastTarget = false;
    ui::place(knob, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 2}, {44, 44});
    auto& toggle = object.AddComponent<Toggle>();
    toggle.track = object.GetComponent<Image>();
    toggle.knob = &knob;
    toggle.onColor = ui::kButtonTint;
    toggle.offColor = Color::rgba(0xa9, 0xae, 0xaa);
    object.AddComponent<ClickSound>();
    return toggle;
}

// Builds a dropdown at the right end of its row. The position of a text in options is its index,
// so their order carries meaning: in the draw setting, index 0 is one card and index 1 three
// cards.
Dropdown& makeDropdown(SceneObject& row, const std::string& name, std::vector<std::string> options) {
    SceneObject& object = ui::panel(row, name, "UI/Button", Color::rgba(0xe6, 0xe0, 0xcf), 32);
    ui::place(object, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {0, 0}, {250, 62});
    Text& caption = ui::label(object, "Label", "", 26, ui::kInk, TextAnchor::MiddleLeft, true);
    // The right margin of 50 keeps the caption off the arrow, which is 32 wide and ends 14 before
    // the edge, so it takes up 46.
    ui::fill(caption.gameObject(), 22, 0, 50, 4);
    Text& arrow = ui::label(object, "Arrow", "\u25BE", 30, ui::kInk, TextAnchor::MiddleCenter);
    ui::place(arrow.gameObject(), {1, 0}, {1, 1}, {1, 0.5f}, {-14, 2}, {32, 0});
    auto& dropdown = object.AddComponent<Dropdown>();
    // The parameter is already this function's own copy, so its strings can be moved instead of
    // copied again.
    dropdown.options = std::move(options);
    dropdown.captionText = &caption;
    dropdown.listSprite = TextureCache::get("UI/Panel");
    dropdown.listSliceBorder = 48;
    dropdown.listColor = ui::kPaper;
    dropdown.blockerColor = ui::kListDim;
    // The alpha of 0x90, about 56%, lets the list's paper show through the mark of the chosen
    // item.
    dropdown.selectedItemColor = Color::rgba(0xf2, 0xc1, 0x4e, 0x90);
    dropdown.itemTextColor = ui::kInk;
    dropdown.itemHeight = 60;
    return dropdown;
}

// Builds the options panel under the object that the menu later searches by the name PopupOptions.
void buildOptions(SceneObject& ui) {
    SceneObject& layer = ui.CreateChild("PopupOptions");
    SceneObject& board = ui::modalBoard(layer, {600, 500}, "Options");
    auto& popup = layer.AddComponent<PopupOptions>();
    const Handle<PopupOptions> options(&popup);

    popup.DrawCards =
        &makeDropdown(optionRow(board, "DrawCards", "Draw", -124), "DrawCards", {"1 card", "3 cards"});
    popup.Sound = &makeSwitch(optionRow(board, "Sound", "Sound", -204), "Sound");
    popup.EndAnimation =
        &makeSwitch(optionRow(board, "EndAnimation", "Win animations", -284), "EndAnimation");
    // Must follow the three assignments above, since before them the popup has no controls to
    // listen to.
    popup.listen();

    Button& feedback = menuButton(board, "ButtonFeedback", "Send feedback", {300, 76}, kSlate, 28, [options] {
        if (options) options->OpenFeedback();
    });
    ui::place(feedback.gameObject(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 40}, {300, 76});
    // The capture refers to the layer object itself, not to the local name, so it stays valid
    // after this function returns. Closing only deactivates the layer, so its controls and wiring
    // are there for the next opening.
    Button& close = ui::iconButton(board, "ButtonCloseOptions", "close", 56,
                                   [&layer = layer] { layer.SetActive(false); });
    close.gameObject().AddComponent<ClickSound>();
    ui::place(close.gameObject(), {1, 1}, {1, 1}, {0.5f, 0.5f}, {-34, -34}, {56, 56});
}

// The returned layer is stored in LoadingFirst, the same component that the two buttons call back,
// which is why it is passed in.
SceneObject& buildPolicy(SceneObject& ui, LoadingFirst& loading) {
    SceneObject& layer = ui.CreateChild("Policy_obj");
    SceneObject& board = ui::modalBoard(layer, {660, 420}, "Your privacy");
    Text& text =
        ui::label(board, "Message",
                  "Cascade keeps your settings and scores on this device. Your total score, nickname and "
                  "city appear on the online leaderboard.",
                  26, Color::rgba(0x33, 0x3d, 0x38));
    text.lineSpacing = 1.15f;
    // The text box is the board less 236 in height, so 184 of 420, and is moved up by 20 to clear
    // the buttons below.
    ui::place(text.gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 20}, {-100, -236});
    const Handle<LoadingFirst> owner(&loading);
    Button& link = menuButton(board, "ButtonPolicyLink", "Privacy policy", {250, 76}, kSlate, 26, [owner] {
        if (owner) owner->openPolicy();
    });
    // The two buttons are 250 wide and centred at -140 and 140, which leaves 30 between them.
    ui::place(link.gameObject(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {-140, 40}, {250, 76});
    Button& accept =
        menuButton(board, "ButtonPolicyClose", "Accept", {250, 76}, ui::kButtonTint, 30, [owner] {
            if (owner) owner->closePolicy();
        });
    ui::place(accept.gameObject(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {140, 40}, {250, 76});
    return layer;
}

// The nickname panel: shown with every menu until a nickname is saved (on the first run after the policy).
SceneObject& buildNickname(SceneObject& ui) {
    SceneObject& layer = ui.CreateChild("Input_Name");
    SceneObject& board = ui::modalBoard(layer, {620, 420}, "Choose a nickname");
    Text& hint =
        ui::label(board, "Hint", "This is how other players see you on the leaderboard.", 24, kMuted);
    ui::place(hint.gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, -112}, {-100, 60});

    SceneObject& box = ui::panel(board, "InputFieldName", "UI/Button", {1, 1, 1, 1}, 32);
    ui::place(box, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -6}, {440, 70});
    Text& typed = ui::label(box, "Text", "", 30, ui::kInk, TextAnchor::MiddleLeft, true);
    ui::fill(typed.gameObject(), 24, 6, 24, 0);
    Text& placeholder =
        ui::label(box, "Placeholder", "Nickname", 30, Color::rgba(0x9a, 0x9f, 0x9b), TextAnchor::MiddleLeft);
    // The same margins as the typed text, so the first letter appears where the placeholder began;
    // the caret starts at 24 for the same reason.
    ui::fill(placeholder.gameObject(), 24, 6, 24, 0);
    SceneObject& caret = ui::panel(box, "Caret", "UI/Pixel", ui::kInk);
    caret.GetComponent<Image>()->raycastTarget = false;
    ui::place(caret, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {24, 0}, {3, 38});
    auto& field = box.AddComponent<InputField>();
    field.textComponent = &typed;
    field.placeholder = &placeholder;
    field.caret = &caret;
    // The limit comes from InputName, which also handles saving, so the field and the panel share
    // one number.
    field.characterLimit = InputName::kCharacterLimit;

    Text& note = ui::label(board, "Note", "", 22, Color::rgba(0x9c, 0x3b, 0x2e));
    // The message line fills 122 to 154 above the bottom edge, between the save button, which ends
    // at 116, and the input box, which starts at 169.
    ui::place(note.gameObject(), {0, 0}, {1, 0}, {0.5f, 0}, {0, 122}, {-100, 32});
    auto& input = layer.AddComponent<InputName>();
    input.InputFieldName = &field;
    input.Note = &note;
    // The save button is wired only after the component has its field and its note, and reaches it
    // through this handle.
    const Handle<InputName> panel(&input);
    Button& save = menuButton(board, "ButtonSaveName", "Save", {240, 76}, ui::kButtonTint, 30, [panel] {
        if (panel) panel->ChangeNickName();
    });
    ui::place(save.gameObject(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 40}, {240, 76});
    return layer;
}

// A round icon button with its caption under it.
Button& captionedButton(SceneObject& parent, const std::string& name, const std::string& icon,
                        const std::string& caption, float x, std::function<void()> onClick) {
    Button& button = ui::iconButton(parent, name, icon, 88, std::move(onClick));
    button.gameObject().AddComponent<ClickSound>();
    // The height is fixed at -222, so the captioned buttons form one row and a caller chooses only
    // x. The menu uses -255, -85, 85 and 255, steps of 170 placed evenly around the middle.
    ui::place(button.gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {x, -222}, {88, 88});
    // The caption's object is named after its button with Caption added; the orientation button's
    // caption is looked up under that name later.
    Text& text = ui::label(button.gameObject(), name + "Caption", caption, 22, ui::kPaper,
                           TextAnchor::UpperCenter, true);
    text.shadow = true;
    ui::place(text.gameObject(), {0.5f, 0}, {0.5f, 0}, {0.5f, 1}, {0, -8}, {200, 30});
    return button;
}

}  // namespace

// The order of creation is also the drawing order inside the canvas, so moving a panel above the
// buttons in this function would put it beneath them on screen.
void buildMenuScene(SceneObject& root) {
    SceneObject& ui = backdrop(root, {0, 150}, 238);
    SceneObject& controller = root.CreateChild("MenuController");
    controller.AddComponent<BackendManager>();
    auto& loading = controller.AddComponent<LoadingFirst>();
    auto& menu = controller.AddComponent<MenuPlayScript>();
    controller.AddComponent<ExitGame>();
    const Handle<MenuPlayScript> play(&menu);

    // Created without a position, which depends on whether there is a game to continue; both
    // branches below place it.
    Button& playButton = menuButton(ui, "ButtonPlay", "Play", {330, 104}, kPlayTint, 46, [play] {
        if (play) play->LoadScenePlay();
    });
    // Checked once, while the menu is built, so a save that appears or goes later does not change
    // these buttons until the menu is built again.
    if (SavedGame::exists()) {
        // A game left in progress: its continue button and the play button share the row.
        const Vec2 size{260, 104};
        Button& continueButton =
            menuButton(ui, "ButtonContinue", "Continue", size, ui::kButtonTint, 40, [play] {
                if (play) play->ContinueGame();
            });
        // With a width of 260 the two buttons span -270 to -10 and 10 to 270. The play button,
        // created 330 wide, is narrowed to the same size by its own placement.
        ui::place(continueButton.gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-140, -62}, size);
        ui::place(playButton.gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {140, -62}, size);
    } else {
        ui::place(playButton.gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -62}, {330, 104});
    }

    captionedButton(ui, "ButtonLeaderboard", "trophy", "Leaderboard", -255, [] { openLeaderboard(); });
    captionedButton(ui, "ButtonStatistics", "chart", "Statistics", -85, [&ui = ui] {
        // The panel is searched on each click, and a missing panel or component makes the click do
        // nothing.
        if (SceneObject* popup = ui.FindChild("PopupStatistics"))
            if (auto* statistics = popup->GetComponent<StatisticsPanel>()) statistics->Show();
    });
    captionedButton(ui, "ButtonOptions", "gear", "Options", 85, [&ui = ui] {
        if (SceneObject* popup = ui.FindChild("PopupOptions")) {
            // Moves the popup behind its siblings in order, and so in front of them on screen,
            // before it is shown.
            popup->SetAsLastSibling();
            popup->SetActive(true);
        }
    });
    // The caption and the action stay empty at first: the component that supplies them sits on
    // this very button and can be added only once the button exists.
    Button& orientationButton = captionedButton(ui, "ButtonOrientation", "orientation_auto", "", 255, {});
    auto& orientation = orientationButton.gameObject().AddComponent<OrientationConfig>();
    // Both lookups depend on child names set while the button was built: its own name plus
    // Caption, and Icon.
    orientation.OrientationText =
        orientationButton.gameObject().FindChild("ButtonOrientationCaption")->GetComponent<Text>();
    orientation.Icon = orientationButton.gameObject().FindChild("Icon")->GetComponent<Image>();
    orientation.AutoSprite = TextureCache::get("UI/Icons/orientation_auto");
    orientation.LandscapeSprite = TextureCache::get("UI/Icons/orientation_landscape");
    orientation.PortraitSprite = TextureCache::get("UI/Icons/orientation_portrait");
    const Handle<OrientationConfig> orientationHandle(&orientation);
    // Drops whatever listener the empty action left behind, as calling an empty std::function
    // throws, before the real one is added.
    orientationButton.RemoveAllListeners();
    orientationButton.AddListener([orientationHandle] {
        if (orientationHandle) orientationHandle->Switch();
    });

    Text& version = ui::label(ui, "Version", "v" + Application::version(), 20, ui::kPaper.withAlpha(0.6f),
                              TextAnchor::LowerRight);
    version.richText = false;  // the version may come from the config file
    version.wrap = false;
    // A long version text shrinks to fit the 300 units of its corner instead of wrapping.
    version.shrinkToFit = true;
    ui::place(version.gameObject(), {1, 0}, {1, 0}, {1, 0}, {-20, 14}, {300, 30});

    // The panels come last, so they cover the buttons, and the policy comes after the nickname, so
    // it is on top if both are active.
    buildOptions(ui);
    buildStatisticsPanel(ui);
    // LoadingFirst receives the panels here, after it was added to the controller, so it cannot
    // rely on them while it is being constructed.
    loading.Input_Name = &buildNickname(ui);
    loading.Policy_obj = &buildPolicy(ui, loading);
}

// Uses the menu's backdrop with the logo centred and slightly taller, 256 instead of 238, and
// without any buttons. The SplashLoad component gets an object of its own beside the canvas.
void buildSplashScene(SceneObject& root) {
    backdrop(root, {0, 0}, 256);
    root.CreateChild("SplashLoad").AddComponent<SplashLoad>();
}

}  // namespace cascade
