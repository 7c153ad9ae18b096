#include "game/TableState.h"

#include <set>

#include "game/Card.h"

namespace cascade {
namespace {

using Json = nlohmann::json;

std::optional<GameScript::GameState> stateNamed(const std::string& name) {
    for (auto state :
         {GameScript::GameState::begin, GameScript::GameState::playing, GameScript::GameState::pausing,
          GameScript::GameState::gameover, GameScript::GameState::gamewon})
        if (name == GameScript::stateName(state)) return state;
    return std::nullopt;
}

// "suit_rank" for one of the 52 cards, else nothing.
std::optional<TableCard> cardNamed(const std::string& name) {
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 1; rank <= 13; ++rank)
            if (name == Card::nameOf(suit, rank)) return TableCard{suit, rank, false, false};
    return std::nullopt;
}

}  // namespace

const std::array<std::string, TableState::kPiles>& TableState::pileNames() {
    static const std::array<std::string, kPiles> names{
        "PileDraw",   "PileWaste",  "PileTable1",  "PileTable2", "PileTable3", "PileTable4", "PileTable5",
        "PileTable6", "PileTable7", "PileDiamond", "PileHeart",  "PileSpade",  "PileClub"};
    return names;
}

bool TableState::holdsEveryCardOnce() const {
    std::array<bool, 52> seen{};
    size_t total = 0;
    for (const auto& pile : piles) {
        for (const TableCard& card : pile) {
            if (card.suit < 0 || card.suit > 3 || card.rank < 1 || card.rank > 13) return false;
            bool& once = seen[static_cast<size_t>(card.suit * 13 + card.rank - 1)];
            if (once) return false;
            once = true;
            ++total;
        }
    }
    return total == seen.size();
}

Json TableState::toJson() const {
    Json pilesJson = Json::object(), scored = Json::array();
    for (size_t i = 0; i < kPiles; ++i) {
        Json cards = Json::array();
        for (const TableCard& card : piles[i]) {
            const std::string name = Card::nameOf(card.suit, card.rank);
            cards.push_back(Json::array({name, card.faceUp}));
            if (card.scored) scored.push_back(name);
        }
        pilesJson[pileNames()[i]] = std::move(cards);
    }
    return {{"piles", std::move(pilesJson)},
            {"scored", std::move(scored)},
            {"gameState", GameScript::stateName(state)},
            {"ScoreSum", score},
            {"CardsToDraw", cardsToWaste},
            {"actualTime", seconds},
            {"drawThree", drawThree}};
}

std::optional<TableState> TableState::arranged(const Json& c, const TableState& current, std::string& error) {
    auto piles = c.find("piles");
    if (piles == c.end() || !piles->is_object()) {
        error = "\"piles\" must be an object of pile name to cards";
        return std::nullopt;
    }
    auto stateField = c.find("state");
    if (stateField == c.end() || !stateField->is_string()) {
        error = "\"state\" must be a game state name";
        return std::nullopt;
    }
    TableState table = current;
    if (const auto state = stateNamed(stateField->get<std::string>())) {
        table.state = *state;
    } else {
        error = "unknown state: " + stateField->get<std::string>();
        return std::nullopt;
    }
    if (auto n = c.find("cardsToDraw"); n != c.end()) {
        if (!n->is_number_integer() || n->get<int64_t>() < 0 || n->get<int64_t>() > 3) {
            error = "\"cardsToDraw\" must be a whole number from 0 to 3";
            return std::nullopt;
        }
        table.cardsToWaste = n->get<int>();
    }

    for (auto& pile : table.piles) pile.clear();
    std::set<std::string> seen;
    for (const auto& [pileName, cards] : piles->items()) {
        size_t index = 0;
        while (index < kPiles && pileNames()[index] != pileName) ++index;
        if (index == kPiles) {
            error = "unknown pile: " + pileName;
            return std::nullopt;
        }
        if (!cards.is_array()) {
            error = pileName + " must be a list of [card, faceUp]";
            return std::nullopt;
        }
        for (const Json& entry : cards) {
            if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string() || !entry[1].is_boolean()) {
                error = pileName + ": every card must be [\"suit_rank\", faceUp]";
                return std::nullopt;
            }
            const std::string name = entry[0].get<std::string>();
            std::optional<TableCard> card = cardNamed(name);
            if (!card) {
                error = "unknown card: " + name;
                return std::nullopt;
            }
            if (!seen.insert(name).second) {
                error = "card given twice: " + name;
                return std::nullopt;
            }
            card->faceUp = entry[1].get<bool>();
            table.piles[index].push_back(*card);
        }
    }
    if (seen.size() != 52) {
        error = "every one of the 52 cards must be placed; " + std::to_string(seen.size()) + " given";
        return std::nullopt;
    }
    // An opened foundation has scored already.
    for (size_t i = kPiles - 4; i < kPiles; ++i)
        if (!table.piles[i].empty()) table.piles[i].front().scored = true;
    return table;
}

}  // namespace cascade
