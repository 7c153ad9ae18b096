/*
 * Plays and inspects the running app through text commands. Each non-blank input line is parsed as
 * a JSON object, its "cmd" picks a handler from a table filled in the constructor, and the
 * handler's JSON result is written back as one line. Commands that act on the game queue input
 * events in the engine and run frames so that the events take effect before the reply. Objects are
 * looked up by name afresh for each command and turned into a screen point where a real press
 * would reach them. A malformed line or an exception derived from std::exception becomes a failure
 * reply, and reading goes on.
 */
#include "app/Driver.h"

#include <cmath>
#include <iostream>
#include <map>

#include "common/SoundConfig.h"
#include "platform/AudioMixer.h"
#include "platform/Camera.h"
#include "platform/Display.h"
#include "platform/Engine.h"
#include "platform/EventSystem.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/Text.h"

namespace cascade {
namespace {

using Json = nlohmann::json;

// Depth-first search that tests a child before its descendants and never tests the root itself.
// With duplicate names the first in this order wins: if the children are A, which contains X, and
// then another X, the X inside A is returned. Inactive objects are not filtered out.
SceneObject* findIn(SceneObject& root, const std::string& name) {
    for (const auto& ch : root.children()) {
        if (ch->name == name) return ch.get();
        if (SceneObject* found = findIn(*ch, name)) return found;
    }
    return nullptr;
}

Json vec(Vec3 v) {
    return Json::array({v.x, v.y, v.z});
}

// The returned pointer refers into the command, so it is valid only while that JSON object lives.
// A missing key and a value of another type both give null; an empty string does not, so callers
// that need text check for it.
const std::string* requireString(const Json& c, const char* key) {
    auto it = c.find(key);
    return it != c.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// Non-finite values are refused here because NaN compares false with everything and would slip
// through range checks such as "below 0 or above 36000" in the callers.
std::optional<double> requireNumber(const Json& c, const char* key) {
    auto it = c.find(key);
    if (it == c.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

}  // namespace

// The active scene is searched first, so its object hides a persistent one of the same name.
SceneObject* findAnyObject(const std::string& name) {
    if (SceneObject* o = findIn(SceneManager::sceneRoot(), name)) return o;
    return findIn(SceneManager::persistentRoot(), name);
}

Driver::Driver() {
    // Wraps a member function as a plain callable for the table. The closure keeps this driver's
    // address, so a copied or moved table would still call the original object.
    const auto bind = [this](Json (Driver::*method)(const Json&)) {
        return [this, method](const Json& c) { return (this->*method)(c); };
    };
    commands_ = {
        {"step", bind(&Driver::cmdStep)},
        {"frames", bind(&Driver::cmdFrames)},
        {"tap", bind(&Driver::cmdTap)},
        {"tap_at", bind(&Driver::cmdTapAt)},
        {"drag", bind(&Driver::cmdDrag)},
        {"drag_to", bind(&Driver::cmdDragTo)},
        {"key", bind(&Driver::cmdKey)},
        {"state", bind(&Driver::cmdState)},
        {"object", bind(&Driver::cmdObject)},
        {"settings", bind(&Driver::cmdSettings)},
        {"set_setting", bind(&Driver::cmdSetSetting)},
        {"screenshot", bind(&Driver::cmdScreenshot)},
        {"resize", bind(&Driver::cmdResize)},
        {"render", bind(&Driver::cmdRender)},
        {"quit", bind(&Driver::cmdQuit)},
    };
    // These come after the assignment above because it replaces the whole table; an entry added
    // earlier would be lost.
    registerGameCommands(*this);
    registerWinCommands(*this);
    registerShellCommands(*this);
    registerOnlineCommands(*this);
    registerLeaderboardCommands(*this);
    registerStatisticsCommands(*this);
}

void Driver::run(std::istream& in, std::ostream& out) {
    std::string line;
    // Both quit flags are tested before the read, so the command that ends the run still gets its
    // reply, and the loop does not then block waiting for another line.
    while (!quit_ && !Engine::instance().quitRequested && std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // An indent of -1 keeps the reply on one line, and invalid UTF-8 is replaced because dump
        // would otherwise throw outside the try block in handle. The flush lets a caller that
        // waits for each reply go on.
        out << handle(line).dump(-1, ' ', false, Json::error_handler_t::replace) << "\n" << std::flush;
    }
}

Json Driver::handle(const std::string& line) {
    // The last argument turns parse exceptions off; bad text gives a discarded value instead,
    // which the next check catches.
    Json command = Json::parse(line, nullptr, false);
    if (command.is_discarded() || !command.is_object()) return fail("not a JSON object");
    const std::string* name = requireString(command, "cmd");
    if (!name) return fail("missing \"cmd\"");
    auto it = commands_.find(*name);
    if (it == commands_.end()) return fail("unknown command: " + *name);
    try {
        return it->second(command);
    } catch (const std::exception& e) {
        return fail(std::string("command failed: ") + e.what());
    }
}

// ---- frames

void Driver::frame(float dt) {
    Engine::instance().frame(dt, dt);
}

void Driver::step(double seconds) {
    // Whole frames; a remainder below half a frame is not run.
    const long long n = std::llround(seconds / kFrame);
    // A remainder of half a frame or more rounds up: 2.4 frames' worth of time runs 2 frames, 2.5
    // runs 3. The loop ends early once the app asks to quit.
    for (long long i = 0; i < n && !Engine::instance().quitRequested; ++i) frame(kFrame);
}

Json Driver::cmdStep(const Json& c) {
    const auto seconds = requireNumber(c, "seconds");
    if (!seconds || *seconds < 0 || *seconds > 36000)
        return fail("\"seconds\" must be a number from 0 to 36000");
    step(*seconds);
    return ok();
}

Json Driver::cmdFrames(const Json& c) {
    const auto n = requireNumber(c, "n");
    // Only an absent "dt" takes the default. One that is present but not a number stays empty and
    // is refused below.
    const auto dt = c.contains("dt") ? requireNumber(c, "dt") : std::optional<double>(kFrame);
    if (!n || *n < 0 || *n > 1e6 || std::floor(*n) != *n)
        return fail("\"n\" must be a whole number from 0 to 1000000");
    if (!dt || *dt < 0 || *dt > 3600) return fail("\"dt\" must be a number of seconds from 0 to 3600");
    for (int i = 0; i < static_cast<int>(*n); ++i) frame(static_cast<float>(*dt));
    return ok();
}

// ---- pointer

std::optional<Vec2> Driver::hitPoint(const SceneObject& object) const {
    if (!object.activeInHierarchy()) return std::nullopt;
    const Camera& camera = Camera::main();
    const Affine world = object.worldMatrix();
    const Rect r = object.localRect();
    // A hit on a descendant counts as a hit on the object, since a child drawn over its parent may
    // be what the raycast returns.
    const auto hits = [&](Vec2 screen) {
        SceneObject* hit = EventSystem::current().raycast(screen);
        return hit != nullptr && (hit == &object || hit->isDescendantOf(&object));
    };
    // The centre first, then a grid over the rectangle, so covered parts (a card under another) are found
    // too.
    constexpr int kSteps = 12;
    std::vector<Vec2> candidates{{0.5f, 0.5f}};
    // Samples the middles of a 13 by 13 grid of cells, from 0.5/13 (about 0.04) to 12.5/13 (about
    // 0.96) of each side, so no candidate lies on the rectangle's edge.
    for (int y = 0; y <= kSteps; ++y)
        for (int x = 0; x <= kSteps; ++x)
            candidates.push_back({(x + 0.5f) / (kSteps + 1), (y + 0.5f) / (kSteps + 1)});
    for (Vec2 f : candidates) {
        const Vec2 screen = camera.worldToScreen(world.apply({r.x + f.x * r.w, r.y + f.y * r.h}));
        // The far edges are exclusive: on a screen 800 wide, x = 799.5 is tried and x = 800 is
        // skipped.
        if (screen.x < 0 || screen.y < 0 || screen.x >= camera.screenSize.x ||
            screen.y >= camera.screenSize.y)
            continue;
        if (hits(screen)) return screen;
    }
    return std::nullopt;
}

// Runs a frame straight after queuing, so the press is handled on its own before a move or release
// is queued.
void Driver::press(Vec2 screen) {
    Engine::instance().queueInput({InputEvent::Type::PointerDown, 0, screen, 0, 0});
    frame(kFrame);
}

void Driver::moveTo(Vec2 from, Vec2 to) {
    constexpr int kMoves = 6;
    // Starts at 1 because the pointer is already at the start point, and ends at t = 1 on the
    // target. A move from 0 to 60 sends 10, 20, 30, 40, 50 and 60, one per frame.
    for (int i = 1; i <= kMoves; ++i) {
        const float t = static_cast<float>(i) / kMoves;
        Engine::instance().queueInput({InputEvent::Type::PointerMove, 0, from + (to - from) * t, 0, 0});
        frame(kFrame);
    }
}

void Driver::release(Vec2 screen) {
    Engine::instance().queueInput({InputEvent::Type::PointerUp, 0, screen, 0, 0});
    frame(kFrame);
}

Json Driver::cmdTap(const Json& c) {
    const std::string* name = requireString(c, "object");
    if (!name) return fail("missing \"object\"");
    SceneObject* object = findAnyObject(*name);
    if (!object) return fail("no object named " + *name);
    const auto point = hitPoint(*object);
    // Fails before any input is sent if the object is inactive, off the screen or covered at every
    // sampled point.
    if (!point) return fail("no point where " + *name + " is the front-most hit");
    press(*point);
    release(*point);
    return ok();
}

Json Driver::cmdTapAt(const Json& c) {
    const auto x = requireNumber(c, "x"), y = requireNumber(c, "y");
    if (!x || !y) return fail("\"x\" and \"y\" must be numbers (world units)");
    // Takes whatever is at that world position; unlike a tap by name, nothing checks what the
    // press will hit.
    const Vec2 screen = Camera::main().worldToScreen({static_cast<float>(*x), static_cast<float>(*y)});
    press(screen);
    release(screen);
    return ok();
}

Json Driver::cmdDrag(const Json& c) {
    const std::string* name = requireString(c, "object");
    const std::string* to = requireString(c, "to");
    if (!name || !to) return fail("missing \"object\" or \"to\"");
    SceneObject* object = findAnyObject(*name);
    SceneObject* target = findAnyObject(*to);
    // Both names are checked before the press, so a misspelt target leaves the game untouched.
    if (!object) return fail("no object named " + *name);
    if (!target) return fail("no object named " + *to);
    const auto start = hitPoint(*object);
    if (!start) return fail("no point where " + *name + " is the front-most hit");
    press(*start);
    // Lift the cards first (past the drag threshold), then look for the target: the lifted cards take no
    // hits.
    const Vec2 lifted = *start + Vec2{0, -3 * EventSystem::current().dragThresholdPixels};
    // The lift is three thresholds long in six moves, half a threshold each, so the second move
    // reaches the threshold and the third is past it.
    moveTo(*start, lifted);
    // Looked up again rather than reusing the earlier pointer, because the frames run since then
    // may have removed or rebuilt the object.
    SceneObject* liveTarget = findAnyObject(*to);
    const auto end = liveTarget ? hitPoint(*liveTarget) : std::nullopt;
    if (!end) {
        // Ends the gesture before failing, so the pointer is not left down for the next command.
        release(lifted);
        return fail("no point where " + *to + " is the front-most hit; released where the drag began");
    }
    moveTo(lifted, *end);
    release(*end);
    return ok();
}

Json Driver::cmdDragTo(const Json& c) {
    const std::string* name = requireString(c, "object");
    const auto x = requireNumber(c, "x"), y = requireNumber(c, "y");
    if (!name || !x || !y) return fail("missing \"object\", \"x\" or \"y\"");
    SceneObject* object = findAnyObject(*name);
    if (!object) return fail("no object named " + *name);
    const auto start = hitPoint(*object);
    if (!start) return fail("no point where " + *name + " is the front-most hit");
    // The end is a fixed position, so it can be worked out before the press; no lift is needed to
    // uncover a target.
    const Vec2 end = Camera::main().worldToScreen({static_cast<float>(*x), static_cast<float>(*y)});
    press(*start);
    moveTo(*start, end);
    release(end);
    return ok();
}

Json Driver::cmdKey(const Json& c) {
    const std::string* found = requireString(c, "key");
    // A missing key becomes an empty string, which matches no branch below and gets the message
    // listing the accepted keys.
    const std::string key = found ? *found : "";
    const auto letterKey = [](const std::string& name) {
        return name.size() == 1 && name[0] >= 'a' && name[0] <= 'z';
    };
    static const std::map<std::string, Input::KeyPress> named = {
        {"left", {Input::Key::left}},   {"right", {Input::Key::right}},
        {"up", {Input::Key::up}},       {"down", {Input::Key::down}},
        {"tab", {Input::Key::tab}},     {"shift+tab", {Input::Key::tab, true}},
        {"enter", {Input::Key::enter}}, {"space", {Input::Key::space}},
    };
    InputEvent event;
    if (key == "back") {
        event.type = InputEvent::Type::Back;
    } else if (letterKey(key) || (key.starts_with("ctrl+") && letterKey(key.substr(5)))) {
        event.type = InputEvent::Type::Letter;
        event.letter = key.back();
        // Only the two letter forms get here, so length tells them apart: "z" has size 1 and is
        // plain, "ctrl+z" has size 6 and sets ctrl. The letter is the last character in both.
        event.ctrl = key.size() > 1;
    } else if (const auto found = named.find(key); found != named.end()) {
        event.type = InputEvent::Type::Key;
        event.key = found->second;
    } else {
        return fail(
            "\"key\" must be \"back\", a letter \"a\" to \"z\", \"ctrl+\" and a letter, \"left\", \"right\", "
            "\"up\", \"down\", \"tab\", \"shift+tab\", \"enter\" or \"space\"");
    }
    Engine::instance().queueInput(event);
    frame(kFrame);
    return ok();
}

// ---- inspection

Json Driver::cmdState(const Json&) {
    Json s = ok();
    s["scene"] = SceneManager::activeSceneName();
    // The registered fields run after "scene" is set, so they can replace it, while "sounds",
    // "log" and "screen" are written later and win over fields of the same name.
    for (const auto& fields : stateFields_) fields(s);
    Json sounds = Json::array();
    for (const auto& clip : AudioMixer::instance().takePlayed())
        sounds.push_back(SoundConfig::soundNameOf(clip));
    s["sounds"] = sounds;
    s["log"] = Log::takeRecent();
    s["screen"] = {Camera::main().screenSize.x, Camera::main().screenSize.y};
    return s;
}

Json Driver::cmdObject(const Json& c) {
    const std::string* name = requireString(c, "name");
    if (!name) return fail("missing \"name\"");
    Json s = ok();
    SceneObject* object = findAnyObject(*name);
    // An unknown name is an answer, not a failure: the reply is a success with "exists" false and
    // no further fields.
    s["exists"] = object != nullptr;
    if (!object) return s;
    s["active"] = object->activeInHierarchy();
    s["activeSelf"] = object->activeSelf();
    s["position"] = vec(object->position());
    const Vec2 size = object->size();
    const Vec3 scale = object->lossyScale();
    s["worldSize"] = {size.x * scale.x, size.y * scale.y};
    SceneObject* parent = object->parent();
    // The two tree roots are reported as a null parent, the same as having none.
    const bool isRoot = parent == nullptr || parent == &SceneManager::sceneRoot() ||
                        parent == &SceneManager::persistentRoot();
    s["parent"] = isRoot ? Json() : Json(parent->name);
    s["siblingIndex"] = object->GetSiblingIndex();
    // Both text fields are left out when the object has no Text component.
    if (const Text* text = object->GetComponent<Text>()) {
        s["text"] = text->text;
        s["shownText"] = text->shownText();
    }
    return s;
}

Json Driver::cmdSettings(const Json&) {
    Json s = ok();
    Json values = Json::object();
    for (const auto& entry : Settings::instance().entries()) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // JSON shows both integer widths as plain numbers, so the stored type is named
                // beside the value. These names are the ones cmdSetSetting accepts, so an entry
                // can be sent back as it was read.
                const char* type = std::is_same_v<T, bool>      ? "bool"
                                   : std::is_same_v<T, int>     ? "int"
                                   : std::is_same_v<T, int64_t> ? "long"
                                                                : "string";
                values[entry.key] = {{"type", type}, {"value", v}};
            },
            entry.value);
    }
    s["settings"] = values;
    return s;
}

Json Driver::cmdSetSetting(const Json& c) {
    const std::string* key = requireString(c, "key");
    const std::string* type = requireString(c, "type");
    // The value's presence must be checked first: indexing a const JSON object with a missing key
    // is undefined behaviour.
    if (!key || key->empty() || !type || !c.contains("value"))
        return fail("needs \"key\", \"type\" and \"value\"");
    const Json& v = c["value"];
    Settings& settings = Settings::instance();
    // The value is read at 64 bits before narrowing, so 3000000000 is refused as "int" but
    // accepted as "long". A number written as 5.0 is a float and fits neither.
    if (*type == "int" && v.is_number_integer() && v.get<int64_t>() >= INT32_MIN &&
        v.get<int64_t>() <= INT32_MAX)
        settings.setInt(*key, v.get<int>());
    else if (*type == "long" && v.is_number_integer())
        settings.setLong(*key, v.get<int64_t>());
    else if (*type == "bool" && v.is_boolean())
        settings.setBool(*key, v.get<bool>());
    else if (*type == "string" && v.is_string())
        settings.setString(*key, v.get<std::string>());
    else
        return fail("\"value\" does not fit \"type\" (int, long, bool or string)");
    // The setter has already run by now, so a failure here does not mean the setting kept its old
    // value.
    if (!settings.save()) return fail("the settings could not be saved");
    return ok();
}

Json Driver::cmdScreenshot(const Json& c) {
    const std::string* path = requireString(c, "path");
    if (!path || path->empty()) return fail("missing \"path\"");
    if (!Display::instance().screenshot(*path, Engine::instance().clearColor))
        return fail("screenshot failed");
    return ok();
}

Json Driver::cmdRender(const Json&) {
    // Draws the present state without running a frame, so no game time passes.
    Display::instance().render(Engine::instance().clearColor);
    return ok();
}

Json Driver::cmdResize(const Json& c) {
    const auto w = requireNumber(c, "width"), h = requireNumber(c, "height");
    if (!w || !h || *w < 64 || *h < 64 || *w > 8192 || *h > 8192)
        return fail("\"width\" and \"height\" must be 64 to 8192");
    // The size goes through the input queue like other events, and the frame after it lets it be
    // handled before the reply. Fractions are cut off: 100.7 becomes 100.
    Engine::instance().queueInput(
        {InputEvent::Type::Resize, 0, {}, static_cast<int>(*w), static_cast<int>(*h)});
    frame(kFrame);
    return ok();
}

Json Driver::cmdQuit(const Json&) {
    // Only sets the flag; run sends this reply and then stops at its next loop test.
    quit_ = true;
    return ok();
}

}  // namespace cascade
