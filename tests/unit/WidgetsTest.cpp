/*
 * Drives the toggle, the dropdown and the input field through the engine's frame loop. Widgets are
 * placed on a canvas of the test's own, and a tap is a press and a release queued in separate
 * frames. Typed text takes another way in, through the TextInput queue, and is likewise handled by
 * running a frame. Listeners write what they hear into vectors, so the tests can check that a
 * change is told once and a silent one not at all.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ShellFixture.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Dropdown.h"
#include "platform/Engine.h"
#include "platform/EventSystem.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Text.h"
#include "platform/Toggle.h"

namespace cascade::test {
namespace {

class WidgetsTest : public ShellFixture {
protected:
    void SetUp() override {
        // The base fixture comes first, then the scene, since the test canvas is hung under the
        // scene's root.
        ShellFixture::SetUp();
        load("Menu");
        SceneObject& root = SceneManager::sceneRoot().CreateChild("TestCanvas");
        root.AddComponent<Canvas>().sortingOrder = 50;
        canvas_ = &root;
    }
    // A widget-sized object at a point of the test canvas.
    SceneObject& place(const std::string& name, Vec2 at, Vec2 size) {
        SceneObject& o = canvas_->CreateChild(name);
        o.rect.sizeDelta = size;
        o.anchoredPosition = {at.x, at.y, 0};
        // The Image gives a pointer something to hit, and the toggle test also uses it as the
        // track.
        o.AddComponent<Image>();
        return o;
    }
    void tap(const SceneObject& o) {
        frame();  // canvases fitted, components started
        // Read after the frame, because fitting the canvas can move the object on the screen.
        tapAt(Camera::main().worldToScreen(o.position().xy()));
    }
    // Through the frame loop's input queue, as the OS's events arrive.
    void tapAt(Vec2 screen) {
        // Press and release share one point but get a frame each, so the widgets see them one
        // after the other.
        Engine::instance().queueInput({InputEvent::Type::PointerDown, 0, screen, 0, 0});
        frame();
        Engine::instance().queueInput({InputEvent::Type::PointerUp, 0, screen, 0, 0});
        frame();
    }
    SceneObject* canvas_ = nullptr;
};

TEST_F(WidgetsTest, ToggleFlipsOnClickAndTellsOnlyRealChanges) {
    SceneObject& object = place("Switch", {0, 0}, {100, 50});
    SceneObject& knob = object.CreateChild("Knob");
    knob.rect.sizeDelta = {40, 40};
    auto& toggle = object.AddComponent<Toggle>();
    toggle.track = object.GetComponent<Image>();
    toggle.knob = &knob;
    std::vector<bool> heard;
    toggle.AddListener([&](bool on) { heard.push_back(on); });
    // The toggle starts off, so this changes nothing and the listener must stay silent.
    toggle.setIsOn(false);
    frame();
    EXPECT_TRUE(heard.empty());
    EXPECT_LT(knob.anchoredPosition.x, 0);
    EXPECT_EQ(toggle.track->color, toggle.offColor);
    tap(object);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_GT(knob.anchoredPosition.x, 0);
    EXPECT_EQ(toggle.track->color, toggle.onColor);
    // Switched off silently and then locked: the tap that follows must neither turn it on nor
    // reach the listener, which leaves the single true from the first tap.
    toggle.SetIsOnWithoutNotify(false);
    toggle.interactable = false;
    tap(object);
    EXPECT_FALSE(toggle.isOn());
    EXPECT_EQ(heard, std::vector<bool>{true});
}

TEST_F(WidgetsTest, DropdownOpensAListOverEverythingAndSelectsAnEntry) {
    SceneObject& object = place("Mode", {0, 100}, {240, 60});
    Text& caption = object.CreateChild("Label").AddComponent<Text>();
    auto& dropdown = object.AddComponent<Dropdown>();
    dropdown.options = {"One", "Three", "Five"};
    dropdown.captionText = &caption;
    std::vector<int> heard;
    dropdown.AddListener([&](int v) { heard.push_back(v); });
    dropdown.SetValueWithoutNotify(7);
    EXPECT_EQ(dropdown.value(), 2);  // clamped to the list
    EXPECT_EQ(caption.text, "Five");

    tap(object);
    ASSERT_TRUE(dropdown.isExpanded());
    SceneObject* list = dropdown.list();
    // The list has a canvas of its own, which must sort above the control's for it to cover the
    // other widgets.
    EXPECT_GT(list->GetComponent<Canvas>()->sortingOrder, canvas_->GetComponent<Canvas>()->sortingOrder);
    SceneObject* item = list->FindChild("Item 1");
    ASSERT_NE(item, nullptr);
    EXPECT_LT(item->position().y, object.position().y);  // hangs below the control
    tap(*item);
    EXPECT_FALSE(dropdown.isExpanded());
    EXPECT_EQ(dropdown.value(), 1);
    EXPECT_EQ(caption.text, "Three");
    EXPECT_EQ(heard, std::vector<int>{1});

    // A tap beside the list closes it and changes nothing.
    tap(object);
    ASSERT_TRUE(dropdown.isExpanded());
    frame();
    // A point in the corner of the screen, away from both the control and its list.
    tapAt({5, 5});
    EXPECT_FALSE(dropdown.isExpanded());
    EXPECT_EQ(heard, std::vector<int>{1});
    frame();
    // The list would hang beside the test canvas, two levels above the control; it is looked for
    // after one more frame and must be gone, not just hidden.
    EXPECT_EQ(object.parent()->parent()->FindChild("Mode List"), nullptr);
}

TEST_F(WidgetsTest, DropdownNearTheBottomOpensUpwards) {
    // So low that a list of four would not fit below; its last entry, Item 3, must therefore lie
    // above the control.
    SceneObject& object = place("Low", {0, -330}, {240, 50});
    auto& dropdown = object.AddComponent<Dropdown>();
    dropdown.options = {"a", "b", "c", "d"};
    tap(object);
    ASSERT_TRUE(dropdown.isExpanded());
    EXPECT_GT(dropdown.list()->FindChild("Item 3")->position().y, object.position().y);
}

// Builds a field with its text, placeholder and caret by hand, limits it to eight characters and
// records each text reported when an edit ends. The second object only serves as a place to tap
// outside the field.
class InputFieldTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        SceneObject& box = place("Name", {0, 0}, {400, 60});
        text_ = &box.CreateChild("Text").AddComponent<Text>();
        placeholder_ = &box.CreateChild("Placeholder").AddComponent<Text>();
        caret_ = &box.CreateChild("Caret");
        // Lets a tap on the caret go through to the field.
        caret_->AddComponent<Image>().raycastTarget = false;
        field_ = &box.AddComponent<InputField>();
        field_->textComponent = text_;
        field_->placeholder = placeholder_;
        field_->caret = caret_;
        field_->characterLimit = 8;
        field_->AddEndEditListener([this](const std::string& t) { ended_.push_back(t); });
        other_ = &place("Elsewhere", {0, 200}, {100, 60});
    }
    void TearDown() override {
        // Text collection is shared by the whole program, so a test that ends with a focused field
        // would leave it on for the next one.
        TextInput::stop();
        WidgetsTest::TearDown();
    }
    // The whole string arrives as one event, so the limit has to cut inside it.
    void type(const std::string& t) {
        TextInput::push({TextInputEvent::Kind::Text, t});
        frame();
    }
    void key(TextInputEvent::Kind k) {
        TextInput::push({k, {}});
        frame();
    }
    Text* text_ = nullptr;
    Text* placeholder_ = nullptr;
    SceneObject* caret_ = nullptr;
    InputField* field_ = nullptr;
    SceneObject* other_ = nullptr;
    std::vector<std::string> ended_;
};

TEST_F(InputFieldTest, ATapFocusesItAndTypedTextGoesInAtTheCaretUpToTheLimit) {
    frame();
    EXPECT_TRUE(placeholder_->gameObject().activeSelf());
    EXPECT_FALSE(caret_->activeSelf());
    type("ignored");  // not focused: the keyboard is not collected
    EXPECT_EQ(field_->text(), "");
    tap(field_->gameObject());
    ASSERT_TRUE(field_->isFocused());
    EXPECT_TRUE(TextInput::active());
    EXPECT_TRUE(caret_->activeSelf());
    type("Zoë");
    EXPECT_EQ(field_->text(), "Zoë");
    EXPECT_FALSE(placeholder_->gameObject().activeSelf());
    key(TextInputEvent::Kind::Backspace);  // removes the whole two-byte letter
    EXPECT_EQ(field_->text(), "Zo");
    key(TextInputEvent::Kind::Home);
    type("<b>");
    EXPECT_EQ(field_->text(), "<b>Zo");
    EXPECT_FALSE(text_->richText);  // shown as typed
    key(TextInputEvent::Kind::End);
    // Five of the eight places are taken by <b>Zo, so only 1, 2 and 3 get in.
    type("1234567");
    EXPECT_EQ(field_->text(), "<b>Zo123");  // eight characters
    // Moves the caret before the 3, which Delete then removes.
    key(TextInputEvent::Kind::Left);
    key(TextInputEvent::Kind::Delete);
    EXPECT_EQ(field_->text(), "<b>Zo12");
    type("\t\x01\xff");  // control characters and broken bytes are dropped
    EXPECT_EQ(field_->text(), "<b>Zo12");
    key(TextInputEvent::Kind::Submit);
    EXPECT_FALSE(field_->isFocused());
    EXPECT_FALSE(TextInput::active());
    EXPECT_EQ(ended_, std::vector<std::string>{"<b>Zo12"});
}

TEST_F(InputFieldTest, APressElsewhereEndsTheEditAndTheCaretBlinks) {
    tap(field_->gameObject());
    ASSERT_TRUE(field_->isFocused());
    tap(field_->gameObject());  // a second tap on the field keeps the focus
    EXPECT_TRUE(field_->isFocused());
    int shownFrames = 0;
    // Two seconds at 60 frames a second: the caret should show for about half of them, and the
    // wide bounds leave the phase of the blink open.
    for (int i = 0; i < 120; ++i) {
        frame();
        shownFrames += caret_->activeSelf() ? 1 : 0;
    }
    EXPECT_GT(shownFrames, 40);
    EXPECT_LT(shownFrames, 80);
    tap(*other_);
    EXPECT_FALSE(field_->isFocused());
    EXPECT_FALSE(caret_->activeSelf());
    // Ending an edit is reported even when nothing was typed, and only once, since the second tap
    // on the field did not end it.
    EXPECT_EQ(ended_, std::vector<std::string>{""});
}

TEST_F(InputFieldTest, TheBackKeyEndsTheEditInsteadOfActingAsTheAppsBackKey) {
    tap(field_->gameObject());
    type("Ann");
    ASSERT_TRUE(field_->isFocused());
    Engine::instance().queueInput({InputEvent::Type::Back, 0, {}, 0, 0});
    frame();
    // The field has used up the key, so the rest of the app must not see it in this frame.
    EXPECT_FALSE(Input::backPressed);
    frame();
    EXPECT_FALSE(field_->isFocused());
    EXPECT_EQ(ended_, std::vector<std::string>{"Ann"});
    // With no field focused the key is the app's back key again.
    Engine::instance().queueInput({InputEvent::Type::Back, 0, {}, 0, 0});
    Engine::instance().frame(1.f / 60, 1.f / 60);
    EXPECT_TRUE(Input::backPressed);
}

TEST_F(InputFieldTest, SetTextCutsToTheLimitAndOnlyOneFieldHasTheFocus) {
    field_->setText("abcdefghijkl");
    EXPECT_EQ(field_->text(), "abcdefgh");
    SceneObject& second = place("Second", {0, -150}, {300, 60});
    auto& other = second.AddComponent<InputField>();
    field_->ActivateInputField();
    // Focusing the second field ends the edit of the first, which reports its text as if the user
    // had left it.
    other.ActivateInputField();
    EXPECT_FALSE(field_->isFocused());
    EXPECT_TRUE(other.isFocused());
    EXPECT_EQ(ended_, std::vector<std::string>{"abcdefgh"});
    // Destroying the focused field must clear the shared focus pointer and stop text collection,
    // or both would outlive it.
    SceneObject::Destroy(&second);
    frame();
    EXPECT_EQ(InputField::focused(), nullptr);
    EXPECT_FALSE(TextInput::active());
}

}  // namespace
}  // namespace cascade::test
