#pragma once
// A play scene in a driver process started from a table the test lays out: cards named "suit_rank", "~" in
// front for face down; every card not named lies face down in the stock.
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "DriverProcess.h"

namespace cascade::test {

using Json = nlohmann::json;
using TableSpec = std::map<std::string, std::vector<std::string>>;

// The four foundations, each from its ace up to `upTo`.
inline TableSpec foundationsUpTo(int upTo) {
    TableSpec layout;
    const char* piles[4] = {"PileDiamond", "PileHeart", "PileSpade", "PileClub"};
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 1; rank <= upTo; ++rank)
            layout[piles[suit]].push_back(std::to_string(suit) + "_" + std::to_string(rank));
    return layout;
}

// Foundations up to the tens and the court cards face up in four columns: the auto-complete is offered and
// finishes the game in twelve steps.
inline TableSpec courtsLeftToFinish() {
    TableSpec layout = foundationsUpTo(10);
    layout["PileTable1"] = {"2_13", "1_12", "3_11"};
    layout["PileTable2"] = {"1_13", "3_12", "0_11"};
    layout["PileTable3"] = {"3_13", "0_12", "2_11"};
    layout["PileTable4"] = {"0_13", "2_12", "1_11"};
    return layout;
}

// Every card not named goes face down onto `spare` (the stock unless told otherwise).
inline Json arrangeCommand(const TableSpec& layout, const std::string& state = "playing",
                           const std::string& spare = "PileDraw") {
    Json piles = Json::object();
    std::set<std::string> used;
    for (const auto& [pile, cards] : layout) {
        piles[pile] = Json::array();
        for (const std::string& entry : cards) {
            const bool faceDown = entry.starts_with("~");
            const std::string name = faceDown ? entry.substr(1) : entry;
            piles[pile].push_back(Json::array({name, !faceDown}));
            used.insert(name);
        }
    }
    Json stock = Json::array();
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 1; rank <= 13; ++rank) {
            const std::string name = std::to_string(suit) + "_" + std::to_string(rank);
            if (!used.count(name)) stock.push_back(Json::array({name, false}));
        }
    if (piles.contains(spare))
        for (const Json& c : piles[spare]) stock.push_back(c);
    piles[spare] = stock;
    return {{"cmd", "arrange"}, {"piles", piles}, {"state", state}};
}

class PlayTable {
public:
    // Starts the landscape play scene, lets the deal end and lays the table out (draw-three when asked; the
    // waste fan count when given).
    explicit PlayTable(const TableSpec& layout, bool drawThree = false, const std::string& state = "playing",
                       int cardsToDraw = -1, const std::string& spare = "PileDraw")
        : game({"--seed", "3", "--scene", "Game-Landscape"}) {
        if (drawThree)
            game.send({{"cmd", "set_setting"}, {"key", "drawCards"}, {"type", "int"}, {"value", 1}});
        game.send({{"cmd", "frames"}, {"n", 60}, {"dt", 0.1}});
        Json command = arrangeCommand(layout, state, spare);
        if (cardsToDraw >= 0) command["cardsToDraw"] = cardsToDraw;
        const Json answer = game.send(command);
        if (!answer.value("ok", false)) throw std::runtime_error("arrange refused: " + answer.dump());
        settle();
        game.state();  // forget the sounds and log of the start
    }

    // One long frame: every glide ends.
    void settle() { game.send({{"cmd", "frames"}, {"n", 1}, {"dt", 0.4}}); }
    bool tap(const std::string& object) {
        return game.send({{"cmd", "tap"}, {"object", object}})["ok"].get<bool>();
    }
    bool drag(const std::string& object, const std::string& to) {
        return game.send({{"cmd", "drag"}, {"object", object}, {"to", to}})["ok"].get<bool>();
    }
    Json state() { return game.state(); }
    Json object(const std::string& name) { return game.send({{"cmd", "object"}, {"name", name}}); }

    // The names of a pile's cards, "~" marking face-down ones.
    static std::vector<std::string> names(const Json& state, const std::string& pile) {
        std::vector<std::string> out;
        for (const Json& c : state["piles"][pile])
            out.push_back((c[1].get<bool>() ? "" : "~") + c[0].get<std::string>());
        return out;
    }
    static std::vector<std::string> selection(const Json& state) {
        std::vector<std::string> out;
        for (const Json& c : state["dragPile"]) out.push_back(c[0]);
        return out;
    }
    static std::vector<std::string> strings(const Json& list) { return list.get<std::vector<std::string>>(); }
    static long count(const Json& list, const std::string& value) {
        return std::count_if(list.begin(), list.end(), [&](const Json& v) { return v == value; });
    }

    DriverProcess game;
};

}  // namespace cascade::test
