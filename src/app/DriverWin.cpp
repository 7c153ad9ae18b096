// The driver's view of hints, the auto-complete and the win animations.
#include "app/Driver.h"
#include "game/GameScript.h"
#include "game/SuggestManager.h"
#include "platform/Random.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"

namespace cascade {

void registerWinCommands(Driver& driver) {
    driver.addStateFields([](Driver::Json& s) {
        // With no live game script none of these fields is added, so their absence tells a reader
        // that no game is there.
        GameScript* game = GameScript::instance.get();
        if (!game) return;
        const auto* hints = game->gameObject().GetComponent<SuggestManager>();
        // A missing hint component gives an empty list, the same answer as no outlined cards.
        s["hint"] = hints ? hints->outlinedNames() : std::vector<std::string>{};
        s["ButtonSolve"] = game->ButtonSolve != nullptr && game->ButtonSolve->activeInHierarchy();
        s["solving"] = game->solving;
        s["_endAnimationType"] = game->_endAnimationType;
        Driver::Json effects = Driver::Json::array();
        for (const auto& instance : Templates::liveInstances()) {
            // Cards and piles are live template instances too; skipping these two paths leaves the
            // remaining instances to be listed as effects.
            if (instance.path == "Prefabs/Card" || instance.path == "Prefabs/Pile") continue;
            const Vec3 p = instance.object->position();
            effects.push_back({{"template", instance.path}, {"position", {p.x, p.y, p.z}}});
        }
        s["effects"] = effects;
    });
    // The next whole-number draws of the random generator answer these values (the end animation's type,
    // ...).
    driver.addCommand("set_random", [](const Driver::Json& c) {
        auto it = c.find("values");
        if (it == c.end() || !it->is_array())
            return Driver::fail("\"values\" must be an array of whole numbers");
        // The values are collected first and handed over only after the whole array has passed, so
        // one bad element leaves the generator as it was. A number written as 2.0 is refused,
        // since JSON holds it as floating point.
        std::vector<int> values;
        for (const auto& v : *it) {
            if (!v.is_number_integer()) return Driver::fail("\"values\" must be an array of whole numbers");
            values.push_back(v.get<int>());
        }
        Random::forceNext(values);
        return Driver::ok();
    });
}

}  // namespace cascade
