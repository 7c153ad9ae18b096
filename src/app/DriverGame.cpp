// The driver's view of the play scene, and the table laid out at will.
#include <cmath>
#include <optional>

#include "app/Driver.h"
#include "common/SavedGame.h"
#include "game/Card.h"
#include "game/CardClickEffect.h"
#include "game/DragCard.h"
#include "game/GameScript.h"
#include "game/KeyboardPlay.h"
#include "game/PileDrag.h"
#include "game/RisingText.h"
#include "game/TableState.h"
#include "platform/Camera.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"

namespace cascade {
namespace {

using Json = nlohmann::json;

// Gives one [name, isVisible] pair per card, in the order the pile holds them, so an empty pile
// gives []. The pointers are followed unchecked: a pile passed here must hold no null card.
Json pileJson(const Pile& pile) {
    Json cards = Json::array();
    for (const Card* c : pile.cards) cards.push_back(Json::array({c->name(), c->isVisible()}));
    return cards;
}

// Names the objects in the click effect's Cards. Entries whose object is gone are skipped, so the
// list can be shorter than Cards, and without an effect instance it is [].
Json bordersJson() {
    Json cards = Json::array();
    if (const CardClickEffect* effect = CardClickEffect::instance.get())
        for (const auto& card : effect->Cards)
            if (const SceneObject* object = card.get()) cards.push_back(object->name);
    return cards;
}

// Collects the RisingText components under the scene root afresh on each call, so nothing has to
// register or unregister them.
Json risingTextsJson() {
    Json texts = Json::array();
    std::vector<RisingText*> alive;
    SceneManager::sceneRoot().GetComponentsInChildren<RisingText>(alive);
    for (const RisingText* rising : alive) {
        // An object already marked for destruction can still be found in the tree; listing it
        // would report a text that is on its way out.
        if (rising->gameObject().isDestroying()) continue;
        const Vec3 p = rising->gameObject().position();
        const Text* text = rising->text();
        texts.push_back(
            {{"text", text ? text->text : ""}, {"position", {p.x, p.y, p.z}}, {"alpha", rising->alpha}});
    }
    return texts;
}

// {"cmd":"arrange","piles":{PILE:[[CARD,faceUp],...],...},"state":STATE,"cardsToDraw":N}: every card exactly
// once across the table piles (a pile left out is empty). Everything is checked before anything changes.
Json cmdArrange(const Json& c) {
    // An instance without a deckPile is refused just like no instance, since the table is captured
    // and laid below.
    GameScript* game = GameScript::instance.get();
    if (!game || !game->deckPile) return Driver::fail("arrange needs a play scene");
    std::string error;
    // The command is judged together with the table as it stands now. On a refusal the reason
    // comes back through error and layTable is never reached.
    const std::optional<TableState> table = TableState::arranged(c, game->captureTable(), error);
    if (!table) return Driver::fail(error);
    game->layTable(*table);
    return Driver::ok();
}

// {"cmd":"undo"}: the undo button's action and one frame; "undone" tells whether a step was taken back.
Json cmdUndo(Driver& driver) {
    GameScript* game = GameScript::instance.get();
    if (!game || !game->deckPile) return Driver::fail("undo needs a play scene");
    // The result is kept before the frame runs. With nothing to take back the frame still runs and
    // the answer is still ok, with "undone" false, so callers must read that field.
    const bool undone = game->Undo();
    driver.frame(Driver::kFrame);
    Json answer = Driver::ok();
    answer["undone"] = undone;
    return answer;
}

// {"cmd":"pointer","phase":"down|move|up","x":X,"y":Y}: one pointer event at a world position and one frame,
// so a gesture can be held half-way (a drag in progress for a screenshot).
Json cmdPointer(Driver& driver, const Json& c) {
    // Outlives the call, because a move needs the point where the previous event ended: down at A,
    // move to B, move to C gives moveTo(A, B) and then moveTo(B, C).
    static Vec2 last;
    auto phase = c.find("phase");
    auto x = c.find("x"), y = c.find("y");
    if (phase == c.end() || !phase->is_string())
        return Driver::fail("\"phase\" must be \"down\", \"move\" or \"up\"");
    if (x == c.end() || y == c.end() || !x->is_number() || !y->is_number())
        return Driver::fail("\"x\" and \"y\" must be numbers (world units)");
    const double wx = x->get<double>(), wy = y->get<double>();
    if (!std::isfinite(wx) || !std::isfinite(wy)) return Driver::fail("\"x\" and \"y\" must be finite");
    // The driver's pointer helpers take screen points, so the world position is converted through
    // the main camera anew for each event.
    const Vec2 screen = Camera::main().worldToScreen({static_cast<float>(wx), static_cast<float>(wy)});
    const std::string& p = phase->get_ref<const std::string&>();
    if (p == "down")
        driver.press(screen);
    else if (p == "move")
        driver.moveTo(last, screen);
    else if (p == "up")
        driver.release(screen);
    else
        return Driver::fail("\"phase\" must be \"down\", \"move\" or \"up\"");
    // Reached only after an accepted phase; a rejected command leaves the starting point of the
    // next move as it was.
    last = screen;
    return Driver::ok();
}

}  // namespace

// The lambdas hold the driver by reference while being stored inside it, so the driver must stay
// where it is: in a copy they would still drive the original.
void registerGameCommands(Driver& driver) {
    driver.addCommand("arrange", cmdArrange);
    driver.addCommand("pointer", [&driver](const Json& c) { return cmdPointer(driver, c); });
    driver.addCommand("undo", [&driver](const Json&) { return cmdUndo(driver); });
    driver.addStateFields([](Json& s) {
        s["gameState"] = GameScript::stateName(GameScript::gameState);
        s["savedGame"] = SavedGame::exists();
        s["piles"] = Json::object();
        // update() writes the captured table's keys over those already in the answer. Without a
        // play scene the empty "piles" stays, and the labels and undo fields are absent rather
        // than blank.
        if (GameScript* game = GameScript::instance.get(); game && game->deckPile) {
            s.update(game->captureTable().toJson());
            s["scoreLabel"] = game->score_value ? game->score_value->text : "";
            s["timeLabel"] = game->time_value ? game->time_value->text : "";
            s["canUndo"] = game->canUndo();
            s["undoSteps"] = game->undoSteps();
        }
        const PileDrag* drag = DragCard::dragPile();
        s["dragPile"] = drag ? pileJson(*drag) : Json::array();
        s["borders"] = bordersJson();
        s["countDuplicateTableClick"] = DragCard::countDuplicateTableClick;
        const KeyboardPlay* keyboard = KeyboardPlay::instance.get();
        // No KeyboardPlay and no focused item both end as an empty string here, and so as null in
        // the answer.
        const std::string focus = keyboard ? keyboard->focusName() : "";
        s["focus"] = focus.empty() ? Json() : Json(focus);
        s["risingTexts"] = risingTextsJson();
    });
}

}  // namespace cascade
