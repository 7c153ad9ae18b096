/*
 * Keeps two reusable dialog boards and refills one of them for each request. Instance() makes sure
 * the boards exist, then an Open call writes the texts, replaces the button listeners and shows
 * the board. The boards are held in static handles that go null with their scene, which is why
 * callers should go through Instance() each time rather than keep the reference. Buttons are told
 * apart by object name and texts by position, so a change to the templates must keep both.
 */
#include "shell/NotiBoard.h"

#include <vector>

#include "common/SoundConfig.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"

namespace cascade {
namespace {

// The board's text displays in tree order (depth first): title, message, then the button labels.
void setTexts(SceneObject& board, const std::vector<const std::string*>& texts) {
    std::vector<Text*> displays;
    board.GetComponentsInChildren<Text>(displays, true);
    // Stops at the shorter list. A notice passes three texts, so a fourth display, the cancel
    // label, keeps its old words while its button is hidden.
    for (size_t i = 0; i < texts.size() && i < displays.size(); ++i) displays[i]->text = *texts[i];
}

std::vector<Button*> buttonsOf(SceneObject& board) {
    std::vector<Button*> buttons;
    board.GetComponentsInChildren<Button>(buttons, true);
    return buttons;
}

// Finds the dialog canvas under the scene root or makes it. A canvas already being destroyed is
// passed over, since boards placed on it would go with it.
SceneObject& dialogCanvas(const SceneObject& uiRoot) {
    SceneObject& sceneRoot = SceneManager::sceneRoot();
    for (const auto& child : sceneRoot.children())
        if (child->name == NotiBoard::kCanvasName && !child->isDestroying()) return *child;
    SceneObject& root = sceneRoot.CreateChild(NotiBoard::kCanvasName);
    auto& canvas = root.AddComponent<Canvas>();
    // Takes over the interface's reference resolution, so dialogs are laid out to the same measure
    // as the rest of the screen.
    if (const Canvas* ui = uiRoot.GetComponent<Canvas>())
        canvas.referenceResolution = ui->referenceResolution;
    canvas.sortingOrder = NotiBoard::kSortingOrder;
    canvas.fitTo(Camera::main());  // placed at once, so a board opened now is hit where it is drawn
    return root;
}

// Returns one of its arguments by reference, so the result lives no longer than they do.
const std::string& orDefault(const std::string& text, const std::string& fallback) {
    return text.empty() ? fallback : text;
}

}  // namespace

NotiBoard::NotiBoard() {
    CreateNotiBoard();
}

NotiBoard& NotiBoard::Instance() {
    // The first call builds the boards through the constructor. Later calls rebuild both when the
    // two-button board has gone, as after a scene change; the instance itself stays.
    if (!_instance)
        _instance.reset(new NotiBoard());
    else if (!notiBoard_)
        CreateNotiBoard();
    return *_instance;
}

void NotiBoard::CreateNotiBoard() {
    SceneObject* uiRoot = SceneObject::Find("Canvas");
    // Without an interface root no boards are made here. The Open calls then find a null handle
    // and return without showing anything, and the next Instance() tries again.
    if (!uiRoot) {
        Log::error("Dialogs need a \"Canvas\" in the scene " + SceneManager::activeSceneName());
        return;
    }
    SceneObject& parent = dialogCanvas(*uiRoot);
    notiBoard_ = Templates::Instantiate("Prefab/NotiBoard", &parent);
    notiChoose3_ = Templates::Instantiate("Prefab/NotiBoard3", &parent);
    DisableAllBoard();
}

void NotiBoard::DisableAllBoard() {
    if (SceneObject* board = notiBoard_.get()) board->SetActive(false);
    if (SceneObject* board = notiChoose3_.get()) board->SetActive(false);
}

void NotiBoard::SetInActive() {
    if (SceneObject* board = notiBoard_.get()) board->SetActive(false);
}

void NotiBoard::OpenNoti(const std::string& text, const std::string& okText, const std::string& title,
                         const Action& action) {
    SceneObject* board = notiBoard_.get();
    if (!board) return;
    setTexts(*board, {&title, &text, &okText});
    for (Button* button : buttonsOf(*board)) {
        // The board is reused, so listeners from the previous dialog must go first, or one press
        // would run the old action as well.
        button->RemoveAllListeners();
        const std::string& name = button->gameObject().name;
        if (name == "ButtonOk") {
            // Captures the action by value: the parameter is a reference, and the press comes long
            // after this call has returned.
            button->AddListener([action] {
                SoundConfig::Instance().Play("click");
                SetInActive();
                if (action) action();
            });
        } else if (name == "ButtonCancel") {
            // Stays hidden until a confirmation on the same board switches it back on.
            button->gameObject().SetActive(false);
        }
    }
    // Both boards share a parent, so this puts the notice after the three-button board in sibling
    // order.
    board->SetAsLastSibling();
    board->SetActive(true);
}

void NotiBoard::OpenNoti(const std::string& text, const Action& action) {
    OpenNoti(text, "OK", "Warning", action);
}

void NotiBoard::OpenNoti(const std::string& text, const std::string& title, const Action& action) {
    OpenNoti(text, "OK", title, action);
}

void NotiBoard::OpenNotiChoosen(const std::string& text, const std::string& okText,
                                const std::string& cancelText, const std::string& title,
                                const Action& okAction, const Action& cancelAction) {
    SceneObject* board = notiBoard_.get();
    if (!board) return;
    setTexts(*board, {&title, &text, &okText, &cancelText});
    for (Button* button : buttonsOf(*board)) {
        button->RemoveAllListeners();
        const std::string& name = button->gameObject().name;
        if (name == "ButtonOk") {
            button->AddListener([okAction] {
                SoundConfig::Instance().Play("click");
                SetInActive();
                if (okAction) okAction();
            });
        } else if (name == "ButtonCancel") {
            button->AddListener([cancelAction] {
                SoundConfig::Instance().Play("click");
                // Hiding comes before the action because the action may open this same board
                // again, as the feedback question's Cancel does with the exit confirmation. In the
                // other order the new dialog would be hidden at once.
                SetInActive();
                if (cancelAction) cancelAction();
            });
            button->gameObject().SetActive(true);
        }
    }
    board->SetActive(true);
    board->SetAsLastSibling();
}

// This and the next two overloads only fill in default labels or the title "Warning" and pass on
// to the six-argument version above.
void NotiBoard::OpenNotiChoosen(const std::string& text, const Action& okAction, const Action& cancelAction) {
    OpenNotiChoosen(text, "OK", "Cancel", "Warning", okAction, cancelAction);
}

void NotiBoard::OpenNotiChoosen(const std::string& text, const std::string& title, const Action& okAction,
                                const Action& cancelAction) {
    OpenNotiChoosen(text, "OK", "Cancel", title, okAction, cancelAction);
}

void NotiBoard::OpenNotiChoosen(const std::string& text, const std::string& okText,
                                const std::string& cancelText, const Action& okAction,
                                const Action& cancelAction) {
    OpenNotiChoosen(text, okText, cancelText, "Warning", okAction, cancelAction);
}

void NotiBoard::OpenNotiChoosen(const std::string& text, const std::string& okText,
                                const std::string& cancelText, const std::string& laterText,
                                const std::string& title, const Action& okAction, const Action& cancelAction,
                                const Action& laterAction) {
    SceneObject* board = notiChoose3_.get();
    if (!board) return;
    static const std::string notification = "Notification", later = "Later", cancel = "Cancel";
    // The texts follow the board's order, with later before cancel, while the parameters have
    // cancel before later. The OK label has no fallback, so an empty one is shown empty.
    setTexts(*board, {&orDefault(title, notification), &text, &okText, &orDefault(laterText, later),
                      &orDefault(cancelText, cancel)});
    // Builds each button's listener around its own copy of the action. The board is looked up at
    // press time, so a handle that has gone null is simply skipped.
    const auto handler = [](const Action& action) {
        return [action] {
            if (SceneObject* choice = notiChoose3_.get()) choice->SetActive(false);
            if (action) action();
        };
    };
    for (Button* button : buttonsOf(*board)) {
        button->RemoveAllListeners();
        const std::string& name = button->gameObject().name;
        if (name == "ButtonYes")
            button->AddListener(handler(okAction));
        else if (name == "ButtonNo")
            button->AddListener(handler(cancelAction));
        else if (name == "ButtonLater")
            button->AddListener(handler(laterAction));
    }
    board->SetActive(true);
}

}  // namespace cascade
