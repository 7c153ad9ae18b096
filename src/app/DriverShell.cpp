// The driver's view of the app shell: the interface controls (buttons, text inputs, drop-downs, switches),
// the device's orientation, and in "state" the dialogs, the fader, the links opened and the request to end.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/Driver.h"
#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/Display.h"
#include "platform/Dropdown.h"
#include "platform/EventSystem.h"
#include "platform/InputField.h"
#include "platform/SceneObject.h"
#include "platform/Screen.h"
#include "platform/Text.h"
#include "platform/Toggle.h"
#include "shell/NotiBoard.h"
#include "shell/ScreenFader.h"

namespace cascade {
namespace {

using Json = nlohmann::json;

// Returns a pointer into the command itself, valid only while that command lives. A missing key
// and a value that is not a string both give nullptr, so callers answer both with the same error.
const std::string* stringField(const Json& c, const char* key) {
    auto it = c.find(key);
    return it != c.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// A tap through the event system at a point where the object is the front-most hit.
bool tapObject(Driver& driver, const SceneObject& object) {
    // Without such a point no event is sent at all, so a false result means the scene was not
    // touched. Press and release share one point, which keeps the gesture from moving in between.
    const auto point = driver.hitPoint(object);
    if (!point) return false;
    driver.press(*point);
    driver.release(*point);
    return true;
}

// Shared by the commands that tap, so that an unreachable control is worded the same way in all of
// them.
std::string noHit(const std::string& name) {
    return "no point where " + name + " is the front-most hit (hidden or covered?)";
}

// The named object and a component of it, or an error answer.
template <class T>
T* control(const Json& c, Json& failure, const char* what) {
    // Fills failure exactly when it returns nullptr; on success failure stays untouched. Callers
    // must therefore test the pointer and then return failure as their answer.
    const std::string* name = stringField(c, "object");
    if (!name) {
        failure = Driver::fail("missing \"object\"");
        return nullptr;
    }
    SceneObject* object = findAnyObject(*name);
    if (!object) {
        failure = Driver::fail("no object named " + *name);
        return nullptr;
    }
    T* component = object->GetComponent<T>();
    // what carries its own article, as in "a switch", because it completes the sentence "NAME is
    // not a switch".
    if (!component) failure = Driver::fail(*name + " is not " + what);
    return component;
}

// An object's rectangle in world units, [x, y, width, height] from its lower-left corner.
Json worldRect(const SceneObject* object) {
    // A part that does not exist becomes null, so the layout can pass on the result of FindChild
    // without checking it.
    if (!object) return Json();
    const Rect r = object->localRect();
    const Affine m = object->worldMatrix();
    // All four corners are needed, because a rotated or mirrored object can have any of them
    // lowest or leftmost. A 4 by 2 rectangle at the origin, turned a quarter counter-clockwise,
    // has corners (0,0), (0,4), (-2,0) and (-2,4), which gives [-2, 0, 2, 4].
    const Vec2 corners[] = {m.apply({r.x, r.y}), m.apply({r.x + r.w, r.y}), m.apply({r.x, r.y + r.h}),
                            m.apply({r.x + r.w, r.y + r.h})};
    float left = corners[0].x, right = left, bottom = corners[0].y, top = bottom;
    for (const Vec2& c : corners) {
        left = std::min(left, c.x);
        right = std::max(right, c.x);
        bottom = std::min(bottom, c.y);
        top = std::max(top, c.y);
    }
    return {left, bottom, right - left, top - bottom};
}

// Where the last drawn frame put the board's parts and the message's lines.
Json dialogLayout(SceneObject& object, const Text* message) {
    SceneObject* board = object.FindChild("Board");
    if (!board) return Json();
    Json layout = {{"board", worldRect(board)},
                   {"title", worldRect(board->FindChild("Title"))},
                   {"rule", worldRect(board->FindChild("Rule"))},
                   {"buttons", worldRect(board->FindChild("Buttons"))}};
    // The three message fields exist only when there is a message Text; the board's parts are
    // reported either way.
    if (message) {
        const Text::Shown& shown = message->lastShown();
        const Affine m = message->gameObject().worldMatrix();
        // Two opposite corners are enough as long as the message is not rotated. The min and fabs
        // below cover a mirrored axis: corners at y 3 and y 1 give a bottom of 1 and a height of
        // 2.
        const Vec2 low = m.apply({shown.bounds.x, shown.bounds.y});
        const Vec2 high = m.apply({shown.bounds.x + shown.bounds.w, shown.bounds.y + shown.bounds.h});
        layout["messageLines"] = {std::min(low.x, high.x), std::min(low.y, high.y), std::fabs(high.x - low.x),
                                  std::fabs(high.y - low.y)};
        layout["messageScale"] = shown.scale;
        layout["messageCut"] = shown.cut;
    }
    return layout;
}

// Texts are told apart by position alone: the first one found under the object is the title, the
// second the message. Putting another Text ahead of them in the dialog would shift both fields.
Json dialogJson(const char* board, SceneObject& object) {
    std::vector<Text*> texts;
    object.GetComponentsInChildren<Text>(texts, true);
    Json buttons = Json::array();
    std::vector<Button*> found;
    object.GetComponentsInChildren<Button>(found, true);
    for (Button* b : found) {
        // Buttons switched off, by themselves or through a parent, are left out, so the list holds
        // the choices this dialog currently offers.
        if (!b->gameObject().activeInHierarchy()) continue;
        const Text* label = b->gameObject().GetComponentInChildren<Text>(true);
        buttons.push_back({{"name", b->gameObject().name}, {"label", label ? label->text : ""}});
    }
    // "message" is the text as set and "messageShown" the text as the component displays it, so
    // the two may differ. With fewer than two texts the message fields are empty and the layout is
    // built without message lines.
    return {{"board", board},
            {"title", !texts.empty() ? texts[0]->text : ""},
            {"message", texts.size() > 1 ? texts[1]->text : ""},
            {"messageShown", texts.size() > 1 ? texts[1]->shownText() : ""},
            {"buttons", buttons},
            {"layout", dialogLayout(object, texts.size() > 1 ? texts[1] : nullptr)}};
}

}  // namespace

void registerShellCommands(Driver& driver) {
    driver.addCommand("click", [&driver](const Json& c) {
        const std::string* name = stringField(c, "object");
        if (!name) return Driver::fail("missing \"object\"");
        SceneObject* object = findAnyObject(*name);
        if (!object) return Driver::fail("no object named " + *name);
        // The object must itself be the handler of the click. Otherwise the tap would go to
        // another object, or to none, and still be answered with ok.
        if (EventSystem::handlerObject(object, kPointerClick) != object)
            return Driver::fail(*name + " takes no clicks");
        // An ok means that the tap was delivered, not that the control did something; read the
        // state to see the effect.
        if (!tapObject(driver, *object)) return Driver::fail(noHit(*name));
        return Driver::ok();
    });

    driver.addCommand("type", [&driver](const Json& c) {
        Json failure;
        InputField* field = control<InputField>(c, failure, "a text input");
        if (!field) return failure;
        const std::string* text = stringField(c, "text");
        if (!text) return Driver::fail("missing \"text\"");
        // Submitting is the default when "enter" is left out. If it is given, anything but true,
        // even the number 1, turns it off.
        const bool enter = !c.contains("enter") || c["enter"] == true;
        // The tap can run code that destroys the field, so a handle and a copy of the name are
        // taken first. After the tap only these two are used, and the handle is tested before each
        // use.
        const Handle<InputField> handle(field);
        const std::string name = field->gameObject().name;
        // A field that already has the focus is not tapped again, so typing into it works even
        // where no free point is left.
        if (!field->isFocused() && !tapObject(driver, field->gameObject())) return Driver::fail(noHit(name));
        // A delivered tap does not prove that the field accepted the focus, and the text pushed
        // below names no field of its own.
        if (!handle || !handle->isFocused()) return Driver::fail(name + " did not take the focus");
        // The text is pushed before the submit so that it is part of what gets submitted; one
        // frame then follows for both.
        TextInput::push({TextInputEvent::Kind::Text, *text});
        if (enter) TextInput::push({TextInputEvent::Kind::Submit, {}});
        driver.frame(1.f / 60.f);
        Json answer = Driver::ok();
        if (handle) answer["text"] = handle->text();
        return answer;
    });

    driver.addCommand("select", [&driver](const Json& c) {
        Json failure;
        Dropdown* dropdown = control<Dropdown>(c, failure, "a drop-down list");
        if (!dropdown) return failure;
        auto index = c.find("index");
        // The type is tested before the number is read. With three options 0, 1 and 2 pass; with
        // no options every index is refused.
        if (index == c.end() || !index->is_number_integer() || index->get<int64_t>() < 0 ||
            index->get<int64_t>() >= static_cast<int64_t>(dropdown->options.size()))
            return Driver::fail("\"index\" must be a whole number from 0 to " +
                                std::to_string(static_cast<int>(dropdown->options.size()) - 1));
        const Handle<Dropdown> handle(dropdown);
        const std::string name = dropdown->gameObject().name;
        // A list that is already open is used as it is; only a closed one needs the tap.
        if (!dropdown->isExpanded() && !tapObject(driver, dropdown->gameObject()))
            return Driver::fail(noHit(name));
        // Items are found by name, so index 2 looks for "Item 2". A destroyed drop-down, a missing
        // list and a missing item all end in the same error.
        SceneObject* list = handle ? handle->list() : nullptr;
        SceneObject* item = list ? list->FindChild("Item " + std::to_string(index->get<int64_t>())) : nullptr;
        if (!item) return Driver::fail(name + " did not open its list");
        // The item needs a free point of its own. If it has none, the command fails here and sends
        // nothing to close the list again.
        if (!tapObject(driver, *item)) return Driver::fail(noHit(item->name));
        Json answer = Driver::ok();
        // The value is read back from the control instead of echoing the index, so the caller can
        // see whether the choice was taken.
        if (handle) answer["value"] = handle->value();
        return answer;
    });

    driver.addCommand("toggle", [&driver](const Json& c) {
        Json failure;
        Toggle* toggle = control<Toggle>(c, failure, "a switch");
        if (!toggle) return failure;
        auto on = c.find("on");
        if (on == c.end() || !on->is_boolean()) return Driver::fail("\"on\" must be true or false");
        const Handle<Toggle> handle(toggle);
        const std::string name = toggle->gameObject().name;
        // A tap flips the switch, so it is sent only when the state differs from the one asked
        // for. Asking for the present state succeeds without any input, even if the switch is
        // covered.
        if (toggle->isOn() != on->get<bool>() && !tapObject(driver, toggle->gameObject()))
            return Driver::fail(noHit(name));
        // Checked after the tap, since a switch may ignore it or be destroyed by what it sets off;
        // both count as a failure.
        if (!handle || handle->isOn() != on->get<bool>()) return Driver::fail(name + " did not switch");
        return Driver::ok();
    });

    driver.addCommand("orientation", [](const Json& c) {
        const std::string* physical = stringField(c, "physical");
        if (!physical || (*physical != "portrait" && *physical != "landscape" && *physical != "flat"))
            return Driver::fail("\"physical\" must be \"portrait\", \"landscape\" or \"flat\"");
        // Only a headless display accepts a made-up orientation, so with a window the command is
        // refused before anything is set.
        if (!Display::instance().headless())
            return Driver::fail("on desktop the physical orientation is the window's aspect");
        // The value was checked above, so the last branch can only be "flat". Plain "landscape"
        // means LandscapeLeft here; this command cannot set LandscapeRight.
        Screen::setDeviceOrientation(*physical == "portrait"    ? DeviceOrientation::Portrait
                                     : *physical == "landscape" ? DeviceOrientation::LandscapeLeft
                                                                : DeviceOrientation::FaceUp);
        return Driver::ok();
    });

    driver.addStateFields([](Json& s) {
        Json dialogs = Json::array();
        // The two boards are looked at separately, so both can be listed at once, NotiBoard first.
        // With neither showing, "dialogs" is an empty array.
        if (SceneObject* board = NotiBoard::notiBoard(); board && board->activeInHierarchy())
            dialogs.push_back(dialogJson("NotiBoard", *board));
        if (SceneObject* board = NotiBoard::notiChoose3(); board && board->activeInHierarchy())
            dialogs.push_back(dialogJson("NotiBoard3", *board));
        s["dialogs"] = dialogs;
        // Reading the fader must not create one.
        std::vector<ScreenFader*> faders;
        SceneManager::persistentRoot().GetComponentsInChildren<ScreenFader>(faders);
        // No fader counts as 0, the same as a fader with an alpha of 0; if there are several, the
        // first one found is reported.
        s["fader"] = faders.empty() ? 0.f : faders.front()->alpha();
        s["linksOpened"] = Application::openedLinks();
        // This is the app's own request to end. It is separate from Driver::quitRequested(), which
        // reports the driver's quit_ flag.
        s["quitRequested"] = Application::quitRequested();
        s["screenOrientation"] = Screen::name(Screen::orientation());
        s["deviceOrientation"] = Screen::name(Screen::deviceOrientation());
        s["autorotate"] = {{"portrait", Screen::autorotateToPortrait},
                           {"portraitUpsideDown", Screen::autorotateToPortraitUpsideDown},
                           {"landscapeLeft", Screen::autorotateToLandscapeLeft},
                           {"landscapeRight", Screen::autorotateToLandscapeRight}};
    });
}

}  // namespace cascade
