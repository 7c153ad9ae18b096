#pragma once
// The driver: one JSON command a line in, one JSON answer a line out ({"ok":true,...} or
// {"ok":false,"error":"..."}). Pointer commands go through the real event system. See docs/driver.md.
#include <functional>
#include <iosfwd>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace cascade {

class SceneObject;

class Driver {
public:
    using Json = nlohmann::json;
    Driver();

    // Answers commands until "quit" or the end of the input.
    void run(std::istream& in, std::ostream& out);
    // Answers one command line.
    Json handle(const std::string& line);
    bool quitRequested() const { return quit_; }

    // Commands are registered by name; the game's and the shell's own commands live in their own files.
    using Command = std::function<Json(const Json&)>;
    void addCommand(const std::string& name, Command command) { commands_[name] = std::move(command); }
    // Fields added to every "state" answer.
    void addStateFields(std::function<void(Json&)> fields) { stateFields_.push_back(std::move(fields)); }

    // ---- helpers for commands
    static constexpr float kFrame = 1.f / 60.f;  // one frame at 60 frames a second
    static Json ok() { return {{"ok", true}}; }
    static Json fail(const std::string& message) { return {{"ok", false}, {"error", message}}; }
    // Runs frames of 1/60 s until the given game time has passed.
    void step(double seconds);
    void frame(float dt);
    // A screen point where the object is the front-most hit (itself or one of its children), if any.
    std::optional<Vec2> hitPoint(const SceneObject& object) const;
    void press(Vec2 screen);
    void moveTo(Vec2 from, Vec2 to);
    void release(Vec2 screen);

private:
    std::map<std::string, Command> commands_;
    std::vector<std::function<void(Json&)>> stateFields_;
    bool quit_ = false;

    Json cmdStep(const Json& c);
    Json cmdFrames(const Json& c);
    Json cmdTap(const Json& c);
    Json cmdTapAt(const Json& c);
    Json cmdDrag(const Json& c);
    Json cmdDragTo(const Json& c);
    Json cmdKey(const Json& c);
    Json cmdState(const Json& c);
    Json cmdObject(const Json& c);
    Json cmdSettings(const Json& c);
    Json cmdSetSetting(const Json& c);
    Json cmdScreenshot(const Json& c);
    Json cmdRender(const Json& c);
    Json cmdResize(const Json& c);
    Json cmdQuit(const Json& c);
};

// The play scene's commands and state fields.
void registerGameCommands(Driver& driver);
// Hints, auto-complete and win animations in the state; set_random.
void registerWinCommands(Driver& driver);
// The shell's commands (click, type, select, toggle, orientation) and state fields.
void registerShellCommands(Driver& driver);

// "backend" in the state (the online client's flags, myId, requests in flight, the rolling log) and
// wait_online.
void registerOnlineCommands(Driver& driver);
// Whether a web or backend request is on its way or a downloaded picture is still being decoded and written.
bool onlineWorkPending();
// "leaderboard" in the state while the screen is loaded, and scroll.
void registerLeaderboardCommands(Driver& driver);

// The browser build under the driver: the page's globalThis.cascadeDriver(line) answers through a driver
// made here (src/app/DriverPage.cpp, src/app/web/post.js).
void startPageDriver();

// Any object of the loaded scenes with this name, active or not (the active scene first).
SceneObject* findAnyObject(const std::string& name);

}  // namespace cascade
