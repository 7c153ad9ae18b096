#pragma once
// The app's modal dialogs: a notice (one button), a confirmation (two) and a choice (three). Two boards, made
// from the templates "Prefab/NotiBoard" (title, message, "ButtonOk", "ButtonCancel") and "Prefab/NotiBoard3"
// (title, message, "ButtonYes", "ButtonLater", "ButtonNo"), live in the current scene on their own canvas
// above its interface root "Canvas". A press on a button hides its board, then runs that button's action;
// opening a board again replaces its texts and actions.
#include <functional>
#include <memory>
#include <string>

#include "platform/Object.h"

namespace cascade {

class SceneObject;

class NotiBoard {
public:
    using Action = std::function<void()>;  // empty: the button only closes the board

    static constexpr const char* kCanvasName = "CanvasNoti";
    static constexpr int kSortingOrder = 1000;

    // The one instance; makes the boards in the current scene when they are missing.
    static NotiBoard& Instance();
    // Makes both boards, hidden, on the dialog canvas of the current scene (next to its "Canvas").
    static void CreateNotiBoard();
    static void DisableAllBoard();
    // Hides the two-button board.
    static void SetInActive();

    // Notices: the two-button board with its cancel button hidden.
    void OpenNoti(const std::string& text, const std::string& okText, const std::string& title,
                  const Action& action);
    void OpenNoti(const std::string& text, const Action& action);
    void OpenNoti(const std::string& text, const std::string& title, const Action& action);

    // Confirmations on the two-button board.
    void OpenNotiChoosen(const std::string& text, const std::string& okText, const std::string& cancelText,
                         const std::string& title, const Action& okAction, const Action& cancelAction);
    void OpenNotiChoosen(const std::string& text, const Action& okAction, const Action& cancelAction);
    void OpenNotiChoosen(const std::string& text, const std::string& title, const Action& okAction,
                         const Action& cancelAction);
    void OpenNotiChoosen(const std::string& text, const std::string& okText, const std::string& cancelText,
                         const Action& okAction, const Action& cancelAction);
    // The choice on the three-button board; an empty title, later or cancel label becomes "Notification",
    // "Later" or "Cancel".
    void OpenNotiChoosen(const std::string& text, const std::string& okText, const std::string& cancelText,
                         const std::string& laterText, const std::string& title, const Action& okAction,
                         const Action& cancelAction, const Action& laterAction);

    // The boards of the current scene (null once gone with their scene).
    static SceneObject* notiBoard() { return notiBoard_.get(); }
    static SceneObject* notiChoose3() { return notiChoose3_.get(); }

private:
    NotiBoard();
    static inline std::unique_ptr<NotiBoard> _instance;
    static inline Handle<SceneObject> notiBoard_;
    static inline Handle<SceneObject> notiChoose3_;
};

}  // namespace cascade
