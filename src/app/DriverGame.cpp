// The driver's view of the play scene.
#include "app/Driver.h"
#include "game/Card.h"
#include "game/DragCard.h"
#include "game/GameScript.h"
#include "game/PileDrag.h"
#include "platform/Text.h"

namespace cascade {
namespace {

using Json = nlohmann::json;

Json pileJson(const Pile& pile) {
    Json cards = Json::array();
    for (const Card* c : pile.cards) cards.push_back(Json::array({c->name(), c->isVisible()}));
    return cards;
}

}  // namespace

void registerGameCommands(Driver& driver) {
    driver.addStateFields([](Json& s) {
        s["gameState"] = GameScript::stateName(GameScript::gameState);
        Json piles = Json::object();
        if (GameScript* game = GameScript::instance) {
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
    });
}

}  // namespace cascade
