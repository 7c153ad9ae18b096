// The driver's view of the leaderboard screen: "leaderboard" in the state while the screen is loaded, and
// "scroll", a drag or wheel steps on a named scroll view.
#include <cmath>

#include "app/Driver.h"
#include "online/LeaderManager.h"
#include "platform/Camera.h"
#include "platform/Display.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/SceneObject.h"
#include "platform/ScrollRect.h"
#include "platform/Text.h"
#include "platform/Texture.h"

namespace cascade {
namespace {

using Json = Driver::Json;

// Tells two cases apart: nullptr when the row shows no medal (no Icon, an inactive one, no Image
// or no sprite), and "unknown" when it shows a sprite that is none of the three.
const char* medalOf(const SceneObject& row) {
    const SceneObject* icon = row.FindChild("Icon");
    const Image* image = icon && icon->activeSelf() ? icon->GetComponent<Image>() : nullptr;
    if (!image || !image->sprite) return nullptr;
    static const std::pair<const char*, const char*> medals[] = {{"Sprites/icon_rank_gd", "gold"},
                                                                 {"Sprites/icon_rank_sr", "silver"},
                                                                 {"Sprites/icon_rank_bn", "bronze"}};
    // Recognises a medal by comparing the row's sprite with what the texture cache returns for
    // each path, so these paths must stay the ones the rows take their medals from.
    for (const auto& [path, medal] : medals)
        if (image->sprite == TextureCache::get(path)) return medal;
    return "unknown";
}

// A missing child, a child without a Text and a blank text all give "", so a caller that must tell
// them apart has to look at the child itself. Whether the child is active is not checked here.
std::string shownText(const SceneObject& row, const char* child) {
    const SceneObject* object = row.FindChild(child);
    const Text* text = object ? object->GetComponent<Text>() : nullptr;
    return text ? text->shownText() : std::string();
}

// One index, the enum value, picks the list's records, scroll view, content and target, so those
// four arrays must keep the same order as TypeLeader.
Json listJson(const LeaderManager& screen, TypeLeader t) {
    const size_t i = static_cast<size_t>(t);
    Json rows = Json::array();
    // Rows follow the order of the container, not their positions on the screen. To check what the
    // player sees first, compare "rank" rather than the place in the array.
    for (const auto& [key, record] : screen.leaders[i]) {
        const SceneObject* row = record->MyObject.get();
        // Records without a row object, or with a row switched off, are left out, so "rows" can be
        // shorter than the list of records.
        if (!row || !row->activeSelf()) continue;
        const SceneObject* flagObject = row->FindChild("Flag");
        const Image* flag = flagObject ? flagObject->GetComponent<Image>() : nullptr;
        const Image* background = row->GetComponent<Image>();
        const SceneObject* rankObject = row->FindChild("MyRank");
        const char* medal = medalOf(*row);
        // "flag" is what the record knows and "flagShown" what the row displays: the image must
        // exist, have a sprite and an alpha above 0. A known flag without a picture therefore
        // gives a value in "flag" with "flagShown" false. An inactive MyRank gives an empty
        // "rank", even if its text still holds an old number.
        rows.push_back({{"key", key},
                        {"userId", record->UserId()},
                        {"rank", rankObject && rankObject->activeSelf() ? shownText(*row, "MyRank") : ""},
                        {"medal", medal ? Json(medal) : Json()},
                        {"name", shownText(*row, "TextTen")},
                        {"score", shownText(*row, "TextXu")},
                        {"flag", record->hasFlag() ? Json(*record->Flag()) : Json()},
                        {"flagShown", flag != nullptr && flag->sprite != nullptr && flag->color.a > 0},
                        {"highlighted", background != nullptr && background->enabled}});
    }
    const ScrollRect* scroll = screen.listRankScroll[i];
    const SceneObject* content = screen.contentGrid[i];
    // "contentShown" reads only the content's own switch, so it can be true while a parent is
    // hidden. A missing scroll view turns its three fields into null, while "scrollTarget" is
    // still given.
    return {{"rows", rows},
            {"contentShown", content != nullptr && content->activeSelf()},
            {"scroll", scroll ? Json(scroll->verticalNormalizedPosition()) : Json()},
            {"scrollOffset", scroll ? Json(scroll->offset()) : Json()},
            {"scrollVelocity", scroll ? Json(scroll->velocity()) : Json()},
            {"scrollTarget", screen._valueToMyRank[i]}};
}

Json cmdScroll(Driver& driver, const Json& c) {
    const auto name = c.find("object");
    if (name == c.end() || !name->is_string()) return Driver::fail("missing \"object\"");
    SceneObject* object = findAnyObject(name->get<std::string>());
    if (!object) return Driver::fail("no object named " + name->get<std::string>());
    ScrollRect* scroll = object->GetComponent<ScrollRect>();
    if (!scroll) return Driver::fail(name->get<std::string>() + " is not a scroll view");
    // The gesture goes through ordinary input, so it needs a point where nothing covers the view.
    // The same point then serves the drag and the wheel.
    const auto point = driver.hitPoint(*object);
    if (!point) return Driver::fail("no point where " + name->get<std::string>() + " is the front-most hit");
    const auto drag = c.find("drag");
    const auto wheel = c.find("wheel");
    // A numeric "drag" wins when both are given; a "drag" of another type is passed over and
    // "wheel" is tried.
    if (drag != c.end() && drag->is_number()) {
        // A drag of the content by this many of the view's units (positive: up, showing what lies below).
        const double units = drag->get<double>();
        if (!std::isfinite(units) || std::fabs(units) > 100000)
            return Driver::fail("\"drag\" must be finite");
        const Camera& camera = Camera::main();
        const Vec2 worldStart = camera.screenToWorld(*point);
        // The shift is turned into world units as a direction, so the object's scale and rotation
        // count but its position does not. For an unrotated view with a world scale of 0.01, a
        // drag of 300 moves the pointer 3 world units up.
        const Vec2 worldEnd = worldStart + object->worldMatrix().applyVector({0, static_cast<float>(units)});
        const Vec2 end = camera.worldToScreen(worldEnd);
        driver.press(*point);
        driver.moveTo(*point, end);
        // "hold": stay still for half a second before letting go, so the release carries no speed.
        if (c.value("hold", false))
            for (int i = 0; i < 5; ++i) driver.moveTo(end, end);
        driver.release(end);
    } else if (wheel != c.end() && wheel->is_number_integer()) {
        const int steps = wheel->get<int>();
        if (steps < -1000 || steps > 1000) return Driver::fail("\"wheel\" must be -1000 to 1000 steps");
        // The event is only queued here; the frame after it lets the view take the wheel steps
        // before the offset is read for the answer.
        Engine::instance().queueInput({InputEvent::Type::Wheel, 0, *point, 0, steps});
        driver.frame(1.f / 60.f);
    } else {
        return Driver::fail("give \"drag\" (a number of units) or \"wheel\" (whole steps)");
    }
    // These values are a snapshot right after the gesture. A velocity other than 0 means the view
    // may still be moving, so run more frames before relying on the position.
    Json answer = Driver::ok();
    answer["position"] = scroll->verticalNormalizedPosition();
    answer["offset"] = scroll->offset();
    answer["velocity"] = scroll->velocity();
    return answer;
}

}  // namespace

void registerLeaderboardCommands(Driver& driver) {
    driver.addCommand("scroll", [&driver](const Json& c) { return cmdScroll(driver, c); });
    driver.addStateFields([](Json& s) {
        // With no screen the whole "leaderboard" key is left out, so its absence differs from a
        // screen that is loaded but hidden.
        const LeaderManager* screen = LeaderManager::Instance();
        if (!screen) return;
        const Text* range = screen->myRankRange;
        // "shown" takes the parents into account, while "offlineShown" reads only the notice's own
        // switch and can be true on a hidden screen. Labels that are not there are given as "".
        s["leaderboard"] = {{"shown", screen->gameObject().activeInHierarchy()},
                            {"title", screen->TitleText ? screen->TitleText->text : ""},
                            {"myRankRange", range ? range->text : ""},
                            {"offlineShown", screen->connectRequirement != nullptr &&
                                                 screen->connectRequirement->activeSelf()},
                            {"offlineText", screen->OfflineText ? screen->OfflineText->text : ""},
                            {"MyRank", listJson(*screen, TypeLeader::MyRank)},
                            {"Top", listJson(*screen, TypeLeader::Top)}};
    });
}

}  // namespace cascade
