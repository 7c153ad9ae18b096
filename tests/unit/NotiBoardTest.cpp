/*
 * Tests the game's two dialog boards, one with two buttons and one with three choices. Instance
 * makes the boards hidden in the current scene, an Open call fills in the labels and actions and
 * shows the board, and a button press hides it before running its action. Each board is reused, so
 * a new opening replaces the content and the actions of the last. The boards go with their scene
 * and are made again at the next use.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ShellFixture.h"
#include "platform/Canvas.h"
#include "platform/EventSystem.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "shell/NotiBoard.h"

namespace cascade::test {
namespace {

// Starts each test in the landscape game scene, so the boards have an interface to be made for.
class NotiBoardTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        load("Game-Landscape");
    }
    // Takes inactive texts too, so a hidden board or button still counts. On both boards the title
    // comes first and the message second, followed by the button labels.
    static std::vector<std::string> texts(SceneObject* board) {
        std::vector<Text*> displays;
        board->GetComponentsInChildren<Text>(displays, true);
        std::vector<std::string> out;
        out.reserve(displays.size());
        for (Text* t : displays) out.push_back(t->text);
        return out;
    }
};

TEST_F(NotiBoardTest, BoardsAreMadeHiddenOnTheirOwnCanvasAboveTheInterface) {
    // Called for its effect: the accessors below only return the boards that this call makes.
    NotiBoard::Instance();
    SceneObject* two = NotiBoard::notiBoard();
    SceneObject* three = NotiBoard::notiChoose3();
    ASSERT_NE(two, nullptr);
    ASSERT_NE(three, nullptr);
    EXPECT_FALSE(two->activeSelf());
    EXPECT_FALSE(three->activeSelf());
    SceneObject* canvas = two->parent();
    EXPECT_EQ(canvas->name, NotiBoard::kCanvasName);
    EXPECT_EQ(three->parent(), canvas);
    EXPECT_FALSE(canvas->survivesSceneChange());
    // The boards' canvas must sort above all three canvases of the scene, or their content could
    // cover a dialog.
    const int dialogs = canvas->GetComponent<Canvas>()->sortingOrder;
    for (const char* other : {"Canvas", "CanvasFX", "Background"})
        EXPECT_GT(dialogs, object(other)->GetComponent<Canvas>()->sortingOrder) << other;
    EXPECT_EQ(texts(two).size(), 4u);
    EXPECT_EQ(texts(three).size(), 5u);
}

TEST_F(NotiBoardTest, AnOpenBoardTakesEveryHitSoTheTableUnderItIsOutOfReach) {
    NotiBoard::Instance().OpenNoti("Hello", {});
    frame();
    // Points near two opposite corners, in the middle and off to one side: the board has to catch
    // a hit far from its buttons as well.
    for (Vec2 screen : {Vec2{5, 5}, Vec2{640, 360}, Vec2{1275, 715}, Vec2{200, 300}}) {
        SceneObject* hit = EventSystem::current().raycast(screen);
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit == NotiBoard::notiBoard() || hit->isDescendantOf(NotiBoard::notiBoard()));
    }
}

TEST_F(NotiBoardTest, NoticeHidesCancelAndAConfirmationOpenedLaterShowsItAgain) {
    int noticeRuns = 0;
    // The arguments run message, button label, title, while texts lists the title first. So "Are
    // you hacking?" is found at 0 and "Account locked" at 1.
    NotiBoard::Instance().OpenNoti("Account locked", "Got it", "Are you hacking?", [&] { ++noticeRuns; });
    SceneObject* board = NotiBoard::notiBoard();
    EXPECT_TRUE(board->activeSelf());
    // An opened board becomes the last child of its canvas, which puts it above the other board.
    EXPECT_EQ(board->GetSiblingIndex(), board->parent()->childCount() - 1);
    EXPECT_EQ(texts(board)[0], "Are you hacking?");
    EXPECT_EQ(texts(board)[1], "Account locked");
    EXPECT_EQ(texts(board)[2], "Got it");
    EXPECT_FALSE(shown("ButtonCancel"));

    int ok = 0, cancel = 0;
    // This short form gives no title or labels, so the board must show its defaults and not those
    // left by the notice.
    NotiBoard::Instance().OpenNotiChoosen(
        "Sure?", [&] { ++ok; }, [&] { ++cancel; });
    EXPECT_EQ(texts(board), (std::vector<std::string>{"Warning", "Sure?", "OK", "Cancel"}));
    EXPECT_TRUE(shown("ButtonCancel"));
    sounds();
    press("ButtonCancel");
    EXPECT_FALSE(board->activeSelf());
    EXPECT_EQ(cancel, 1);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(noticeRuns, 0);  // the notice's action went with its content
    EXPECT_EQ(sounds(), std::vector<std::string>{"click"});
}

TEST_F(NotiBoardTest, ANoticeOverAVisibleConfirmationTakesTheBoardAndItsActions) {
    int confirmed = 0, noticed = 0;
    NotiBoard::Instance().OpenNotiChoosen("Quit?", "Yes", "No", "Exit", [&] { ++confirmed; }, {});
    NotiBoard::Instance().OpenNoti("Saved", [&] { ++noticed; });
    EXPECT_FALSE(shown("ButtonCancel"));
    press("ButtonOk");
    // The confirmation was never answered, but its action is gone: the shared button runs only
    // what the notice brought.
    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(noticed, 1);
}

TEST_F(NotiBoardTest, AHandlerHidesItsBoardBeforeItsActionSoTheActionCanOpenItAgain) {
    bool second = false;
    // The first action opens the same board again from inside its own press. If the board were
    // hidden after the action and not before, "Second" would vanish at once.
    NotiBoard::Instance().OpenNotiChoosen(
        "First", [&] { NotiBoard::Instance().OpenNotiChoosen("Second", [&] { second = true; }, {}); }, {});
    press("ButtonOk");
    SceneObject* board = NotiBoard::notiBoard();
    EXPECT_TRUE(board->activeSelf());
    EXPECT_EQ(texts(board)[1], "Second");
    // The same button now runs the action stored during the first press.
    press("ButtonOk");
    EXPECT_TRUE(second);
    EXPECT_FALSE(board->activeSelf());
}

TEST_F(NotiBoardTest, TheChoiceRunsOnlyTheNewestActionsAndFillsOnlyEmptyLabels) {
    std::vector<std::string> ran;
    NotiBoard::Instance().OpenNotiChoosen("One", "Ok", "Cancel", "Later", "First",
                                          [&] { ran.push_back("first ok"); }, {}, {});
    NotiBoard::Instance().OpenNotiChoosen(
        "Two", "", "", "", "", [&] { ran.push_back("second ok"); }, [&] { ran.push_back("second no"); },
        [&] { ran.push_back("second later"); });
    SceneObject* board = NotiBoard::notiChoose3();
    EXPECT_EQ(texts(board), (std::vector<std::string>{"Notification", "Two", "", "Later", "Cancel"}));
    sounds();
    press("ButtonYes");
    // The first opening was replaced without being answered, so "first ok" must not run.
    EXPECT_EQ(ran, std::vector<std::string>{"second ok"});
    EXPECT_FALSE(board->activeSelf());
    EXPECT_TRUE(sounds().empty());  // the choice's handlers play nothing
    for (const char* button : {"ButtonNo", "ButtonLater"}) {
        NotiBoard::Instance().OpenNotiChoosen("Again", "a", "b", "c", "d", {}, {}, {});
        press(button);  // absent actions only close the board
        EXPECT_FALSE(board->activeSelf());
    }
}

TEST_F(NotiBoardTest, TheTwoBoardsAreIndependent) {
    // The arguments pick the board: a message with two actions opens the one with two buttons, and
    // five texts with three actions open the choice.
    NotiBoard::Instance().OpenNotiChoosen("Two buttons", {}, {});
    NotiBoard::Instance().OpenNotiChoosen("Three", "Ok", "No", "Later", "Title", {}, {}, {});
    press("ButtonLater");
    EXPECT_TRUE(NotiBoard::notiBoard()->activeSelf());
    NotiBoard::Instance().OpenNotiChoosen("Three", "Ok", "No", "Later", "Title", {}, {}, {});
    // ButtonOk belongs to the board with two buttons, as the choice confirms with ButtonYes.
    // Closing one leaves the other open in both directions.
    press("ButtonOk");
    EXPECT_TRUE(NotiBoard::notiChoose3()->activeSelf());
    NotiBoard::DisableAllBoard();
    EXPECT_FALSE(NotiBoard::notiChoose3()->activeSelf());
}

TEST_F(NotiBoardTest, AfterASceneChangeTheFirstUseMakesBothBoardsAnewInTheNewScene) {
    NotiBoard::Instance().OpenNoti("Old scene", {});
    load("Menu");
    // The old boards went with their scene, and the accessor reports null instead of a stale
    // pointer or a new board.
    EXPECT_EQ(NotiBoard::notiBoard(), nullptr);
    NotiBoard::Instance();
    SceneObject* board = NotiBoard::notiBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_FALSE(board->activeSelf());
    EXPECT_FALSE(NotiBoard::notiChoose3()->activeSelf());
    EXPECT_EQ(board->parent()->parent(), &SceneManager::sceneRoot());
    // The new canvas takes the scale of the new scene's interface, so dialogs keep the proportions
    // of what lies under them.
    EXPECT_EQ(board->parent()->GetComponent<Canvas>()->referenceResolution,
              object("Canvas")->GetComponent<Canvas>()->referenceResolution);
}

TEST_F(NotiBoardTest, WithoutAnInterfaceRootNoBoardIsMadeAndOpeningDoesNothing) {
    SceneObject::Destroy(object("Canvas"));
    // Lets a frame pass after the destruction, so the interface root is gone when the board is
    // asked for.
    frame();
    // Emptied so that whatever is found below was logged by the failed opening.
    Log::takeRecent();
    NotiBoard::Instance().OpenNoti("Nowhere to go", {});
    EXPECT_EQ(NotiBoard::notiBoard(), nullptr);
    const auto log = Log::takeRecent();
    EXPECT_FALSE(log.empty());
}

}  // namespace
}  // namespace cascade::test
