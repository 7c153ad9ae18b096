#pragma once
// Lays a live play scene's table out from a short description for the tests of moves, borders and scoring:
// cards are named "suit_rank" ("1_7" is the seven of hearts), "~" in front means face down. Cards not named
// go face down into the stock.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/Card.h"
#include "game/GameScript.h"
#include "game/Pile.h"
#include "platform/Engine.h"
#include "platform/Tween.h"

namespace cascade::test {

using TableSpec = std::map<std::string, std::vector<std::string>>;

inline void arrange(GameScript& game, const TableSpec& described,
                    GameScript::GameState state = GameScript::GameState::playing) {
    const std::vector<Pile*> piles = game.tablePiles();
    std::vector<std::vector<GameScript::PlacedCard>> layout(piles.size());
    std::set<std::string> used;
    const auto cardNamed = [&](const std::string& name) -> Card* {
        for (auto& c : game.cardList)
            if (c->name() == name) return c.get();
        return nullptr;
    };
    for (size_t i = 0; i < piles.size(); ++i) {
        auto it = described.find(piles[i]->getPileName());
        if (it == described.end()) continue;
        for (const std::string& entry : it->second) {
            const bool faceDown = entry.starts_with("~");
            const std::string name = faceDown ? entry.substr(1) : entry;
            layout[i].push_back({cardNamed(name), !faceDown});
            used.insert(name);
        }
    }
    for (auto& c : game.cardList)
        if (used.count(c->name()) == 0) layout[0].insert(layout[0].begin(), {c.get(), false});
    game.layTable(layout);
    GameScript::gameState = state;
    // Let the glides end so every card sits where the layout put it.
    for (int i = 0; i < 3; ++i) Engine::instance().frame(0.2f, 0.2f);
}

// The names of a pile's cards, bottom first, "~" marking face-down ones.
inline std::vector<std::string> namesOf(const Pile& pile) {
    std::vector<std::string> out;
    out.reserve(pile.cards.size());
    for (const Card* c : pile.cards) out.push_back((c->isVisible() ? "" : "~") + c->name());
    return out;
}

}  // namespace cascade::test
