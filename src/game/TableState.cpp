/*
 * Turns a table into JSON and back, and refuses JSON that does not describe a complete table.
 * toJson writes the piles by name, with the scored cards in a list of their own. fromJson checks
 * the field types, leaves the placing of cards to arranged, then applies the scored list and tests
 * the piles against the rules of play. arranged can also be called alone to lay out piles over a
 * current table, without those rule checks. On failure both return nothing and put the reason in
 * error.
 */
#include "game/TableState.h"

#include <limits>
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
    // Only the exact spelling that Card::nameOf gives is accepted; both flags start false for the
    // caller to set.
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 1; rank <= 13; ++rank)
            if (name == Card::nameOf(suit, rank)) return TableCard{suit, rank, false, false};
    return std::nullopt;
}

}  // namespace

// The order is the index into piles: 0 the stock, 1 the waste, 2 to 8 the columns, 9 to 12 the
// foundations. pilesFault and arranged rely on these positions.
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
            // Maps each card to its own place from 0 to 51: suit 1, rank 1 gives 13 and suit 3,
            // rank 13 gives 51. The range test above keeps the index inside the array.
            bool& once = seen[static_cast<size_t>(card.suit * 13 + card.rank - 1)];
            if (once) return false;
            once = true;
            ++total;
        }
    }
    // Repeats were refused above, so a total of 52 means no card is absent.
    return total == seen.size();
}

// A pile entry holds only the name and the face, so the scored flags go to a separate list that
// fromJson reads back.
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

namespace {

// Compares as 64-bit before a caller narrows to int, so a large number is refused rather than cut
// down.
bool isWhole(const Json& json, int64_t low, int64_t high) {
    return json.is_number_integer() && json.get<int64_t>() >= low && json.get<int64_t>() <= high;
}

// Where the piles break the rules of play; empty when they keep them.
std::string pilesFault(const TableState& table) {
    const auto& names = TableState::pileNames();
    for (const TableCard& card : table.piles[0])
        if (card.faceUp) return names[0] + " holds a face-up card";
    for (const TableCard& card : table.piles[1])
        if (!card.faceUp) return names[1] + " holds a face-down card";
    // Index 0 is the bottom card, so a column must have its face-down cards first and its face-up
    // cards after them; comparing neighbours is enough.
    for (size_t i = 2; i < 9; ++i) {
        const auto& pile = table.piles[i];
        for (size_t k = 1; k < pile.size(); ++k)
            if (pile[k - 1].faceUp && !pile[k].faceUp)
                return names[i] + " has a face-down card over a face-up one";
    }
    // Card k must have rank k + 1 and the suit of the first card: the ace at 0, the two at 1. An
    // empty foundation passes.
    for (size_t i = 9; i < TableState::kPiles; ++i) {
        const auto& pile = table.piles[i];
        for (size_t k = 0; k < pile.size(); ++k)
            if (!pile[k].faceUp || pile[k].suit != pile[0].suit || pile[k].rank != static_cast<int>(k) + 1)
                return names[i] + " is not an ace-up run of one suit, face up";
    }
    return {};
}

}  // namespace

std::optional<TableState> TableState::fromJson(const Json& json, std::string& error) {
    const auto field = [&json](const char* name) -> const Json* {
        if (!json.is_object()) return nullptr;
        auto it = json.find(name);
        return it == json.end() ? nullptr : &*it;
    };
    const Json* piles = field("piles");
    const Json* scored = field("scored");
    const Json* stateField = field("gameState");
    const Json* score = field("ScoreSum");
    const Json* toDraw = field("CardsToDraw");
    const Json* seconds = field("actualTime");
    const Json* three = field("drawThree");
    // Each null test comes before the field's use, so an absent field ends the check before it is
    // dereferenced. The score has no range and may be negative.
    if (!piles || !piles->is_object() || !scored || !scored->is_array() || !stateField ||
        !stateField->is_string() || !score || !score->is_number_integer() || !toDraw ||
        !isWhole(*toDraw, 0, 3) || !seconds || !isWhole(*seconds, 0, std::numeric_limits<int>::max()) ||
        !three || !three->is_boolean()) {
        error =
            "a table needs piles, scored, gameState, ScoreSum, CardsToDraw (0-3), actualTime (0 or more) and "
            "drawThree of their types";
        return std::nullopt;
    }
    TableState table;
    const auto state = stateNamed(stateField->get<std::string>());
    // An unknown name leaves state empty, which differs from both values, so it is refused here
    // too and *state below has a value.
    if (state != GameScript::GameState::playing && state != GameScript::GameState::pausing) {
        error = "the game state must be playing or pausing, not " + stateField->get<std::string>();
        return std::nullopt;
    }
    table.state = *state;
    table.score = score->get<int64_t>();
    table.cardsToWaste = toDraw->get<int>();
    table.seconds = seconds->get<int>();
    table.drawThree = three->get<bool>();
    // arranged reads the state from "state", so the fields are repacked; only the piles of its
    // result are used.
    Json arrangement = {{"piles", *piles}, {"state", stateField->get<std::string>()}};
    std::optional<TableState> laid = arranged(arrangement, table, error);
    if (!laid) return std::nullopt;
    table.piles = laid->piles;
    // arranged marks the first card of each filled foundation as scored; here the saved list alone
    // decides, so the flags are cleared first.
    for (auto& pile : table.piles)
        for (TableCard& card : pile) card.scored = false;
    for (const Json& name : *scored) {
        const std::optional<TableCard> card =
            name.is_string() ? cardNamed(name.get<std::string>()) : std::nullopt;
        if (!card) {
            error = "scored must list card names; got " + name.dump();
            return std::nullopt;
        }
        // arranged has placed all 52 cards, so each listed card is found; a repeated name just
        // sets the flag again.
        for (auto& pile : table.piles)
            for (TableCard& placed : pile)
                if (placed.suit == card->suit && placed.rank == card->rank) placed.scored = true;
    }
    if (std::string fault = pilesFault(table); !fault.empty()) {
        error = fault;
        return std::nullopt;
    }
    return table;
}

// Values that c does not give, such as the score and the time, come from current, which itself
// stays unchanged.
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

    // A pile that c does not list ends up empty instead of keeping its current cards.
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
            // The set spans all the piles, so a card repeated in another pile is caught as well.
            if (!seen.insert(name).second) {
                error = "card given twice: " + name;
                return std::nullopt;
            }
            card->faceUp = entry[1].get<bool>();
            table.piles[index].push_back(*card);
        }
    }
    // Names are known and unique by now, so 52 of them are the whole deck.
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
