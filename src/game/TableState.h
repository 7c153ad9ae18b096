#pragma once
// A whole table as a value: the thirteen piles with their cards (bottom card first), each card's face and
// score-once mark, the waste's fan count, the score, the clock, the draw mode and the game state. The game
// captures one after any move and restores one (undo; the driver's arrange), and maps it to and from JSON.
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/GameScript.h"

namespace cascade {

struct TableCard {
    int suit = 0;
    int rank = 1;
    bool faceUp = false;
    bool scored = false;  // a foundation counted this card once already
    bool operator==(const TableCard&) const = default;
};

struct TableState {
    static constexpr size_t kPiles = 13;
    // The piles' names in the order of GameScript::tablePiles(): stock, waste, columns 1-7, foundations.
    static const std::array<std::string, kPiles>& pileNames();

    std::array<std::vector<TableCard>, kPiles> piles;
    int cardsToWaste = 1;
    int64_t score = 0;
    int seconds = 0;
    bool drawThree = false;
    GameScript::GameState state = GameScript::GameState::playing;
    bool operator==(const TableState&) const = default;

    // Whether each of the 52 cards lies exactly once on the table.
    bool holdsEveryCardOnce() const;

    // {"piles":{PILE:[["suit_rank",faceUp],...],...},"scored":["suit_rank",...],"gameState":NAME,
    //  "ScoreSum":N,"CardsToDraw":N,"actualTime":N,"drawThree":B}
    nlohmann::json toJson() const;
    // The reverse of toJson, for a table kept across a restart: nothing is returned, and the reason goes to
    // `error`, unless every field has its type and range, each of the 52 cards lies once, the state is one of
    // play (playing or pausing), the stock is face down, the waste face up, each foundation an ace-up run of
    // one suit face up, and no column has a face-down card over a face-up one.
    static std::optional<TableState> fromJson(const nlohmann::json& json, std::string& error);
    // The driver's arrange: {"piles":{...},"state":NAME,"cardsToDraw":N} laid over `current` (score, clock
    // and draw mode stay; a pile left out is empty; each foundation's bottom card counts as scored). Every
    // card must be given once; on a fault, the reason goes to `error` and nothing is returned.
    static std::optional<TableState> arranged(const nlohmann::json& command, const TableState& current,
                                              std::string& error);
};

}  // namespace cascade
