// The driver's view of the play scene, and the table laid out at will.
#include <cmath>
#include <optional>
#include <set>

#include "app/Driver.h"
#include "game/Card.h"
#include "game/CardClickEffect.h"
#include "game/DragCard.h"
#include "game/GameScript.h"
#include "game/PileDrag.h"
#include "game/RisingText.h"
#include "platform/Camera.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"

namespace cascade {
namespace {

using Json = nlohmann::json;

Json pileJson(const Pile& pile) {
    Json cards = Json::array();
    for (const Card* c : pile.cards) cards.push_back(Json::array({c->name(), c->isVisible()}));
    return cards;
}

Json bordersJson() {
    Json cards = Json::array();
    if (const CardClickEffect* effect = CardClickEffect::instance.get())
        for (const auto& card : effect->Cards)
            if (const SceneObject* object = card.get()) cards.push_back(object->name);
    return cards;
}

Json risingTextsJson() {
    Json texts = Json::array();
    std::vector<RisingText*> alive;
    SceneManager::sceneRoot().GetComponentsInChildren<RisingText>(alive);
    for (const RisingText* rising : alive) {
        if (rising->gameObject().isDestroying()) continue;
        const Vec3 p = rising->gameObject().position();
        const Text* text = rising->text();
        texts.push_back(
            {{"text", text ? text->text : ""}, {"position", {p.x, p.y, p.z}}, {"alpha", rising->alpha}});
    }
    return texts;
}

std::optional<GameScript::GameState> stateNamed(const std::string& name) {
    for (auto state :
         {GameScript::GameState::begin, GameScript::GameState::playing, GameScript::GameState::pausing,
          GameScript::GameState::gameover, GameScript::GameState::gamewon})
        if (name == GameScript::stateName(state)) return state;
    return std::nullopt;
}

// {"cmd":"arrange","piles":{PILE:[[CARD,faceUp],...],...},"state":STATE,"cardsToDraw":N}: every card exactly
// once across the table piles (a pile left out is empty). Everything is checked before anything changes.
Json cmdArrange(const Json& c) {
    GameScript* game = GameScript::instance.get();
    if (!game || !game->deckPile) return Driver::fail("arrange needs a play scene");
    auto piles = c.find("piles");
    if (piles == c.end() || !piles->is_object())
        return Driver::fail("\"piles\" must be an object of pile name to cards");
    auto stateField = c.find("state");
    if (stateField == c.end() || !stateField->is_string())
        return Driver::fail("\"state\" must be a game state name");
    const auto state = stateNamed(stateField->get<std::string>());
    if (!state) return Driver::fail("unknown state: " + stateField->get<std::string>());
    std::optional<int> cardsToDraw;
    if (auto n = c.find("cardsToDraw"); n != c.end()) {
        if (!n->is_number_integer() || n->get<int64_t>() < 0 || n->get<int64_t>() > 3)
            return Driver::fail("\"cardsToDraw\" must be a whole number from 0 to 3");
        cardsToDraw = n->get<int>();
    }

    const std::vector<Pile*> tablePiles = game->tablePiles();
    std::vector<std::vector<GameScript::PlacedCard>> layout(tablePiles.size());
    std::set<std::string> seen;
    for (const auto& [pileName, cards] : piles->items()) {
        size_t index = 0;
        while (index < tablePiles.size() && tablePiles[index]->getPileName() != pileName) ++index;
        if (index == tablePiles.size()) return Driver::fail("unknown pile: " + pileName);
        if (!cards.is_array()) return Driver::fail(pileName + " must be a list of [card, faceUp]");
        for (const Json& entry : cards) {
            if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string() || !entry[1].is_boolean())
                return Driver::fail(pileName + ": every card must be [\"suit_rank\", faceUp]");
            const std::string name = entry[0].get<std::string>();
            Card* card = nullptr;
            for (const auto& live : game->cardList)
                if (live->name() == name) card = live.get();
            if (!card) return Driver::fail("unknown card: " + name);
            if (!seen.insert(name).second) return Driver::fail("card given twice: " + name);
            layout[index].push_back({card, entry[1].get<bool>()});
        }
    }
    if (seen.size() != game->cardList.size())
        return Driver::fail("every one of the 52 cards must be placed; " + std::to_string(seen.size()) +
                            " given");

    if (cardsToDraw) game->_cardsToWaste = *cardsToDraw;
    game->layTable(layout);
    GameScript::gameState = *state;
    return Driver::ok();
}

// {"cmd":"pointer","phase":"down|move|up","x":X,"y":Y}: one pointer event at a world position and one frame,
// so a gesture can be held half-way (a drag in progress for a screenshot).
Json cmdPointer(Driver& driver, const Json& c) {
    static Vec2 last;
    auto phase = c.find("phase");
    auto x = c.find("x"), y = c.find("y");
    if (phase == c.end() || !phase->is_string())
        return Driver::fail("\"phase\" must be \"down\", \"move\" or \"up\"");
    if (x == c.end() || y == c.end() || !x->is_number() || !y->is_number())
        return Driver::fail("\"x\" and \"y\" must be numbers (world units)");
    const double wx = x->get<double>(), wy = y->get<double>();
    if (!std::isfinite(wx) || !std::isfinite(wy)) return Driver::fail("\"x\" and \"y\" must be finite");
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
    last = screen;
    return Driver::ok();
}

}  // namespace

void registerGameCommands(Driver& driver) {
    driver.addCommand("arrange", cmdArrange);
    driver.addCommand("pointer", [&driver](const Json& c) { return cmdPointer(driver, c); });
    driver.addStateFields([](Json& s) {
        s["gameState"] = GameScript::stateName(GameScript::gameState);
        Json piles = Json::object();
        if (GameScript* game = GameScript::instance.get()) {
            for (const Pile* pile : game->tablePiles()) piles[pile->getPileName()] = pileJson(*pile);
            s["ScoreSum"] = game->ScoreSum;
            s["CardsToDraw"] = game->CardsToDraw();
            s["scoreLabel"] = game->score_value ? game->score_value->text : "";
            s["timeLabel"] = game->time_value ? game->time_value->text : "";
            s["actualTime"] = game->actualTime;
        }
        s["piles"] = piles;
        const PileDrag* drag = DragCard::dragPile();
        s["dragPile"] = drag ? pileJson(*drag) : Json::array();
        s["borders"] = bordersJson();
        s["countDuplicateTableClick"] = DragCard::countDuplicateTableClick;
        s["risingTexts"] = risingTextsJson();
    });
}

}  // namespace cascade
